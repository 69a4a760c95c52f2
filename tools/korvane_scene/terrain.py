"""The ground of a level: a relief that follows the line, which runs on a flat formation with
embankments where the ground falls away and cuttings where it rises (the engine's `TerrainLine`
builds the heights from the line's points when the level loads; `TerrainChunk`s mesh them)."""

import math

from .objects import comp, obj, ref
from . import structures
from .scenery import THEMES

CHUNK = 192.0  # side of one terrain mesh, scene units: the renderer culls chunk by chunk
CELL = 6.0  # grid spacing
MARGIN = 260.0  # ground beyond the line's extent
SAMPLE = 12.0  # spacing of the line's points


def line_points(route, point_at):
    """The player's line (in runs between its bridges and tunnels, tools/korvane_scene/structures.py),
    the channels and covers of those, and every branch as polylines: (points, starts, kinds) for
    `TerrainLine`."""
    pts, starts, kinds = [], [], []
    lines = structures.terrain_lines(route, point_at, SAMPLE)
    for j in route.junctions:
        lines.append(([j["entry"].end.pos] + [p.end.pos for p in j["wrong"]], structures.LINE))
    for line, kind in lines:
        starts.append(len(pts))
        kinds.append(kind)
        pts += line
    return [[round(c, 3) for c in p] for p in pts], starts, kinds


def terrain_objects(route, point_at, snap_ids):
    """The "Terrain" object: its line and the chunks covering the route's extent plus a margin."""
    theme = THEMES[route.theme]
    pts, starts, kinds = line_points(route, point_at)
    lo = [min(p[i] for p in pts) - MARGIN for i in (0, 2)]
    hi = [max(p[i] for p in pts) + MARGIN for i in (0, 2)]
    nx = max(1, math.ceil((hi[0] - lo[0]) / CHUNK))
    nz = max(1, math.ceil((hi[1] - lo[1]) / CHUNK))
    relief = theme["relief"] if route.relief is None else route.relief
    bores = structures.bore_footprints(route, point_at)
    chunks = []
    for iz in range(nz):
        for ix in range(nx):
            x0, z0 = lo[0] + ix * CHUNK, lo[1] + iz * CHUNK
            cid = f"terrain_{ix}_{iz}"
            parts = [
                comp("TerrainChunk", line=ref("terrain"), origin=[round(x0, 2), round(z0, 2)],
                     size=[CHUNK, CHUNK], cellSize=CELL),
                comp("MeshFilter"),
                comp("MeshRenderer", color=[1.0, 1.0, 1.0, 1.0], texture="grass", textureScale=6.0),
            ]
            # where a bore runs through the chunk, the ground turning from cutting to hill over it is
            # left out of the mesh (it comes after the TerrainChunk, which meshes the ground first)
            through = [bid for bid, blo, bhi in bores
                       if blo[0] < x0 + CHUNK and bhi[0] > x0 and blo[1] < z0 + CHUNK and bhi[1] > z0]
            if through:
                parts.append(comp("BoreGroundCut", bores=[ref(b) for b in through]))
            chunks.append(obj(cid, "TerrainChunk", components=parts))
    fields = dict(points=pts, starts=starts)
    if any(k != structures.LINE for k in kinds):
        fields["kinds"] = kinds
    fields.update(relief=relief, wavelength=theme["wavelength"], seed=route.level * 7919 + 17,
                  lowColor=theme["grass"] + [1.0], highColor=theme["high"] + [1.0], rockColor=theme["rock"] + [1.0],
                  bedColor=[0.42, 0.40, 0.37, 1.0], snap=[ref(i) for i in snap_ids])
    out = [obj("terrain", "Terrain", components=[comp("TerrainLine", **fields)], children=chunks)]
    if theme["water"] is not None:
        centre = ((lo[0] + hi[0]) / 2, theme["water"], (lo[1] + hi[1]) / 2)
        size = (hi[0] - lo[0], hi[1] - lo[1])
        out.append(obj("water", "Water", centre, scale=(size[0] / 10, 1, size[1] / 10), components=[
            comp("MeshFilter", mesh="plane"),
            comp("MeshRenderer", color=[0.22, 0.40, 0.55, 1.0], texture="water", textureScale=10.0)]))
    return out
