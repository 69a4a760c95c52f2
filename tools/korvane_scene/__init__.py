"""Helpers shared by the scene generators in tools/.

    pose     axes, quaternions, Euler angles and route poses, as the engine reads them (engine/math)
    objects  scene objects, components, references and persistent calls in the scene file format
    ui       interface elements: rect transforms, images, labels, buttons
"""
