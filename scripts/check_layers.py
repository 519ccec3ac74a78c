#!/usr/bin/env python3
"""Fails when an include of the application runs against its layers.

The module map (written by app/CMakeLists.txt) has one line per module: its name, the folder or
file it owns below app/, and the modules it may include. Every C++ file below app/ belongs to the
module with the longest matching folder; each of its quoted includes that names a file below app/
must stay inside that module or name one of the modules it depends on. Tests and fuzz targets are
linked with more of the application and may include any module but those above their own. The map
itself must have no cycle.

Usage: check_layers.py MODULE_MAP
"""

import re
import sys
from pathlib import Path

APP = Path(__file__).resolve().parent.parent / "app"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TEST = re.compile(r"_(test|fuzz)\.cpp$")


def read_modules(map_path):
    modules = {}
    for line in Path(map_path).read_text().splitlines():
        if line.strip():
            name, owned, *depends = line.split()
            modules[name] = (owned, set(depends))
    return modules


def map_errors(modules):
    errors = [f"module {name} depends on unknown module {dep}"
              for name, (_, depends) in modules.items() for dep in sorted(depends - modules.keys())]
    state = {}

    def visit(name, path):
        state[name] = "open"
        for dep in sorted(modules[name][1] & modules.keys()):
            if state.get(dep) == "open":
                errors.append("modules depend on each other: " + " -> ".join(path[path.index(dep):] + [dep]))
            elif dep not in state:
                visit(dep, path + [dep])
        state[name] = "done"

    for name in sorted(modules):
        if name not in state:
            visit(name, [name])
    return errors


def below(name, modules, seen=None):
    seen = set() if seen is None else seen
    for dep in modules[name][1] & modules.keys():
        if dep not in seen:
            seen.add(dep)
            below(dep, modules, seen)
    return seen


def owner(relative, modules):
    best = None
    for name, (owned, _) in modules.items():
        if relative == owned or relative.startswith(owned + "/"):
            if best is None or len(owned) > len(modules[best][0]):
                best = name
    return best


def include_errors(modules):
    errors = []
    for path in sorted(APP.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        relative = path.relative_to(APP).as_posix()
        module = owner(relative, modules)
        if module is None:
            errors.append(f"app/{relative}: belongs to no module of app/CMakeLists.txt")
            continue
        is_test = TEST.search(relative) is not None
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or not (APP / match.group(1)).is_file():
                continue
            target = owner(match.group(1), modules)
            if target in (module, None):
                continue
            if is_test and module in below(target, modules):
                errors.append(f"app/{relative}:{number}: a test of {module} includes {match.group(1)} of {target}, "
                              f"which lies above it")
            elif not is_test and target not in modules[module][1]:
                errors.append(f"app/{relative}:{number}: {module} includes {match.group(1)} of {target}, "
                              f"which it does not depend on")
    return errors


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    modules = read_modules(sys.argv[1])
    errors = map_errors(modules) + include_errors(modules)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
