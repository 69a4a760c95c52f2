#!/usr/bin/env python3
"""Writes the figure prefab (assets/prefabs/Figure.json): the walking and standing person of the levels.

    python3 tools/figure_prefab.py -o assets/prefabs/Figure.json
"""

import argparse
import json
import sys

from korvane_scene.passengers import figure_prefab


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-o", "--output", required=True, help="prefab file to write")
    a = ap.parse_args(argv)
    with open(a.output, "w", encoding="utf-8") as f:
        f.write(json.dumps(figure_prefab(), indent=1) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
