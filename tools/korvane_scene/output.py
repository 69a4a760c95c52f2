"""Writing a generated scene, or with --check only comparing it with the committed file."""

import json


def scene_text(scene):
    """The scene as the generators write it: indent 1, a newline at the end."""
    return json.dumps(scene, indent=1) + "\n"


def write_or_check(path, scene, check):
    """Writes `scene` to `path`; with `check`, prints whether the file already holds exactly that.

    Returns True when the file was written or is up to date."""
    text = scene_text(scene)
    if check:
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        print(f"{path} is {'up to date' if same else 'out of date'}")
        return same
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True
