#!/usr/bin/env python3
"""Writes the train prefabs: the player's fleet (assets/prefabs/PlayerTrains.json, all twenty trains
that every level places once) or the AI trains' locomotive body (assets/prefabs/AILocomotive.json).

    python3 tools/train_prefabs.py fleet -o assets/prefabs/PlayerTrains.json
    python3 tools/train_prefabs.py ai -o assets/prefabs/AILocomotive.json
"""

import argparse
import sys

from korvane_scene.output import write_or_check
from korvane_scene.trains import ai_locomotive_prefab, fleet_prefab

MAKERS = {"fleet": fleet_prefab, "ai": ai_locomotive_prefab}


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("which", choices=sorted(MAKERS), help="which prefab to write")
    ap.add_argument("-o", "--output", required=True, help="prefab file to write")
    ap.add_argument("--check", action="store_true", help="only report whether the output is up to date")
    a = ap.parse_args(argv)
    ok = write_or_check(a.output, MAKERS[a.which](), a.check)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
