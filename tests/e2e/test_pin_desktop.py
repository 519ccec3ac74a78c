"""Pins in a person's hands on a display without a window manager (pin_desktop.py)."""

from harness import main
from pin_desktop import PinDesktop


class PinsWithoutWindowManager(PinDesktop):
    window_manager = False


del PinDesktop  # runs only as the class above

if __name__ == "__main__":
    main()
