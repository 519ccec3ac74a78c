"""Pins in a person's hands under the openbox window manager (pin_desktop.py)."""

from harness import main
from pin_desktop import PinDesktop


class PinsUnderOpenbox(PinDesktop):
    window_manager = True


del PinDesktop  # runs only as the class above

if __name__ == "__main__":
    main()
