"""The interface's command map (ui/src/lib/host.ts) names exactly the native commands.

Usage: command_map_test.py COMMAND_NAMES_PROGRAM HOST_TS
"""
import re
import subprocess
import sys

# Commands the interface already calls whose native side is still to be built. Remove a name as
# its command lands.
NOT_YET_NATIVE: set[str] = set()

# Native commands the interface never calls.
NOT_CALLED_BY_INTERFACE = {"set_last_image", "load_local_multi_image", "toggle_clipboard_auto_pin_paused"}


def interface_commands(host_ts: str) -> set[str]:
    with open(host_ts, encoding="utf-8") as source:
        text = source.read()
    block = re.search(r"^export type Commands = \{\n(.*?)^\};", text, re.S | re.M)
    if not block:
        sys.exit(f"no command map in {host_ts}")
    return set(re.findall(r"^  ([a-z_]+): \{", block.group(1), re.M))


def main() -> int:
    program, host_ts = sys.argv[1:3]
    native = set(subprocess.run([program], check=True, capture_output=True, text=True).stdout.split())
    interface = interface_commands(host_ts)
    failures = []
    if interface - native != NOT_YET_NATIVE:
        failures.append(f"in the interface but not native: {sorted(interface - native)}; expected {sorted(NOT_YET_NATIVE)}")
    if native - interface != NOT_CALLED_BY_INTERFACE:
        failures.append(f"native but not in the interface: {sorted(native - interface)}; expected {sorted(NOT_CALLED_BY_INTERFACE)}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(interface)} interface commands, {len(native)} native commands: as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
