"""The level's cameras: the four driving views, the action camera and the three shots it flies
(opening, pickup, drop-off), the touch pad that steers the orbit view, the fade overlay and the
camera manager.

The shots are written in the frame of the player's lead cart ("ShotFrame", which rides on it), so one
pickup shot serves every intermediate station: at the stop the cart stands a known way along the
platform, and the shot's look points are placed on the train and the platform from the station's
length. The platform lies on the train's right (+x)."""

from .objects import call, comp, obj, ref
from .ui import image, rt

# Where a stopped lead cart's centre stands, ahead of the middle of its platform: the stop mark is
# 4.6 short of the platform's far end, and the cart's centre half a cart behind its nose.
STOP_MARK_BACK = 4.6
HALF_CART = 1.1

OPENING_SECONDS = 6.0
PICKUP_SECONDS = 5.0
DROP_SECONDS = 4.5


def platform_middle(length, stop_back=STOP_MARK_BACK):
    """z of a platform's middle in the frame of a lead cart stopped on its mark."""
    return -(length / 2 - stop_back - HALF_CART)


def point(pos, look):
    return {"position": [round(v, 3) for v in pos], "lookAt": [round(v, 3) for v in look]}


def opening_points(train_length, start_platform_middle):
    """From high above the line ahead, round to the platform side of the standing train."""
    mid = -train_length / 2
    return [
        point((-4.0, 16.0, 28.0), (0.0, 0.5, mid)),
        point((10.0, 7.0, 9.0), (0.5, 0.8, mid)),
        point((7.0, 2.6, start_platform_middle + 12.0), (1.4, 0.9, mid - 1.0)),
    ]


def pickup_points(train_length, platform_mid):
    """Arriving: from ahead of the stopped train across to the platform, where the doors are."""
    mid = -train_length / 2
    return [
        point((-5.0, 8.0, 20.0), (0.0, 0.8, mid)),
        point((8.0, 5.0, 10.0), (0.6, 0.8, min(mid, platform_mid + 10.0))),
        point((7.0, 2.6, platform_mid + 12.0), (1.4, 0.9, mid - 1.0)),
    ]


def drop_points(train_length, platform_mid):
    """At the terminus: along the platform and up, looking back over the train."""
    mid = -train_length / 2
    return [
        point((7.0, 2.6, 2.0), (1.4, 0.9, mid)),
        point((10.0, 5.0, platform_mid), (0.8, 0.8, mid)),
        point((4.0, 10.0, platform_mid - 18.0), (0.5, 0.6, mid)),
    ]


def shot(oid, name, points, seconds, play_on_start, ends_to_manager):
    fields = {"animationObject": ref("actioncam"), "space": ref("shotframe"), "points": points,
              "duration": seconds, "playOnStart": play_on_start, "easing": "easeInOutSine"}
    if ends_to_manager:
        fields["onEnd"] = [call("cameramanager", "CameraManager", "CameraActionFinished")]
    return obj(oid, name, active=False, components=[comp("CameraPathAnimator", **fields)])


def view_camera(fov=55.0):
    return comp("Camera", fieldOfView=fov, nearClipPlane=0.2, farClipPlane=900.0, backgroundColor=[0.55, 0.72, 0.9, 1.0])


def camera_objects(train_length, start_middle, pickup_middle, drop_middle):
    """Root objects of the level's cameras. `train_length` is the longest train's (scene units); the
    middles are z of the start platform's, the first intermediate platform's (the pickup shot) and the
    last platform's middle in the frame of the lead cart standing there (see platform_middle)."""
    mid = -train_length / 2
    # The orbit view: the camera and its target share a parent turned upside down about the line of
    # sight, so that a higher pitch lifts the camera over the train rather than under the ground.
    rig = obj("camerarig", "CameraRig", rot=[0, 0, 180], children=[
        obj("orbittarget", "OrbitTarget", components=[comp("TrainView", cart="middle", offset=[0.0, 0.8, 0.0])]),
        # It starts high beside the train and swings down toward the line as the level opens.
        obj("orbitcam", "OrbitCam", rot=[80, 125, 0], tag="MainCamera", components=[
            view_camera(),
            comp("OrbitCamera", target=ref("orbittarget"), distance=6.0),
            comp("PinchZoom", count=2, TouchPad=ref("touchpad")),
        ]),
    ])
    views = [
        obj("frontcam", "FrontCam", tag="MainCamera", active=False, components=[
            view_camera(62.0),
            comp("TrainView", offset=[0.0, 1.45, 0.2], look=True, lookOffset=[0.0, 0.9, 14.0]),
        ]),
        obj("arialviewcam", "ArialViewCam", tag="MainCamera", active=False, components=[
            view_camera(50.0),
            comp("TrainView", cart="middle", offset=[7.0, 18.0, -7.0], look=True, lookOffset=[0.0, 0.0, 1.0], stiffness=3.0,
                 keepClear=True),
        ]),
        obj("endcam", "EndCam", tag="MainCamera", active=False, components=[
            view_camera(),
            comp("TrainView", cart="last", offset=[-2.5, 2.6, -8.0], look=True, lookOffset=[0.0, 0.7, 4.0], stiffness=4.0,
                 keepClear=True),
        ]),
    ]
    action = obj("actioncam", "ActionCam", tag="MainCamera", active=False, components=[view_camera(50.0)])
    frame = obj("shotframe", "ShotFrame", components=[comp("TrainView"), comp("AudioListener")])
    shots = [
        shot("gamestartanim", "GameStartAnim", opening_points(train_length, start_middle), OPENING_SECONDS, True, True),
        shot("pickupanim", "PickupAnim", pickup_points(train_length, pickup_middle), PICKUP_SECONDS, False, True),
        shot("dropanim", "DropAnim", drop_points(train_length, drop_middle), DROP_SECONDS, False, False),
    ]
    pad = obj("touchpad", "Touchpad", components=[comp("TouchPad", padName="Touchpad")])
    # The fade from black after a respawn: over the driving display, clear and untouchable at rest.
    fade = obj("fadecanvas", "FadeCanvas", components=[
        comp("Canvas", renderMode=0, scaleMode=1, referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=5),
    ], children=[obj("fadeoverlay", "FadeOverlay", components=[
        rt(stretch=True), image((0, 0, 0), alpha=0.0, raycast=False), comp("FadeEffect", FadeRate=3.0)])])
    manager = obj("cameramanager", "CameraManager", components=[comp(
        "CameraManager", GameStartAnim=ref("gamestartanim"), PickupAnim=ref("pickupanim"), DropAnim=ref("dropanim"),
        Cameras=[ref("orbitcam"), ref("frontcam"), ref("arialviewcam"), ref("endcam")], ActionCam=ref("actioncam"))])
    return [rig] + views + [action, frame, pad, fade] + shots + [manager]
