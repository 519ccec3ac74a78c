import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ContextMenu from './ContextMenu.svelte';
import ConfirmDialog from './ConfirmDialog.svelte';
import TooltipHost from './TooltipHost.svelte';
import { Confirmation } from './confirmation.svelte';
import UnopenedLinkDialog from './UnopenedLinkDialog.svelte';
import { installFakeHost } from '../fake-host';
import { ExternalLinks } from '../external-link.svelte';
import { placeTooltip, tooltip, tooltips } from './tooltip.svelte';
import { STATUS_TOAST_MS, Toast } from './toast.svelte';
import { markRowEdges } from './toolbar-rows';

const anchor = { left: 100, top: 100, width: 28, height: 28 };

describe('tooltips', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    tooltips.hideNow();
    vi.useRealTimers();
  });

  it('shows after 250 ms, and a second one within 360 ms of hiding after 40 ms', () => {
    tooltips.schedule({ text: '  Zoom in ', anchor });
    vi.advanceTimersByTime(249);
    expect(tooltips.shown).toBeNull();
    vi.advanceTimersByTime(1);
    expect(tooltips.shown).toMatchObject({ text: 'Zoom in', placement: 'auto' });
    tooltips.hideNow();
    vi.advanceTimersByTime(300);
    tooltips.schedule({ text: 'Zoom out', anchor });
    vi.advanceTimersByTime(40);
    expect(tooltips.shown?.text).toBe('Zoom out');
  });

  it('hides on a press and stays hidden while the pointer stays, though the press changes the text', async () => {
    const button = document.createElement('button');
    document.body.append(button);
    const action = tooltip(button, 'Collapse image list');
    const shownText = () => tooltips.shown?.text ?? null;

    await fireEvent.pointerEnter(button);
    vi.advanceTimersByTime(250);
    expect(shownText()).toBe('Collapse image list');
    action.update('Expand image list');
    vi.advanceTimersByTime(40);
    expect(shownText()).toBe('Expand image list');

    await fireEvent.pointerDown(button);
    expect(shownText()).toBeNull();
    action.update('Collapse image list');
    await fireEvent.focusIn(button);
    vi.advanceTimersByTime(1000);
    expect(shownText()).toBeNull();

    await fireEvent.pointerLeave(button);
    await fireEvent.pointerEnter(button);
    vi.advanceTimersByTime(250);
    expect(shownText()).toBe('Collapse image list');
    action.destroy();
    button.remove();
  });

  it('is drawn by the host while shown, and hidden when the window loses focus', async () => {
    render(TooltipHost);
    tooltips.schedule({ text: 'Fit to window', anchor });
    await vi.advanceTimersByTimeAsync(250);
    expect(screen.getByRole('tooltip').textContent?.trim()).toBe('Fit to window');
    await fireEvent.blur(window);
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('shows nothing for empty text', () => {
    tooltips.schedule({ text: '   ', anchor });
    vi.advanceTimersByTime(1000);
    expect(tooltips.shown).toBeNull();
  });

  it.each([
    [{ left: 100, top: 100, width: 28, height: 28 }, 'bottom', { left: 64, top: 135 }],
    [{ left: 100, top: 770, width: 28, height: 28 }, 'top', { left: 64, top: 739 }],
    [{ left: 0, top: 770, width: 28, height: 28 }, 'top', { left: 6, top: 739 }],
  ])('places a tooltip at %j on the %s side', (rect, side, corner) => {
    const placed = placeTooltip(rect, { width: 100, height: 24 }, { width: 1280, height: 800 }, 'auto');
    expect(placed).toEqual({ ...corner, side });
  });
});

describe('context menu', () => {
  it('stays 8 px inside the window and is not closed by the click that opened it', async () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    const onSelect = vi.fn();
    const original = HTMLElement.prototype.getBoundingClientRect;
    HTMLElement.prototype.getBoundingClientRect = function () {
      return this.getAttribute('role') === 'menu'
        ? ({ width: 180, height: 60, left: 0, top: 0, right: 180, bottom: 60 } as DOMRect)
        : original.call(this);
    };
    render(ContextMenu, {
      x: window.innerWidth - 5,
      y: window.innerHeight - 5,
      items: [{ label: 'Copy path', onSelect }, { label: 'Disabled', disabled: true, onSelect }],
      onClose,
    });
    await tick();
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 188}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 68}px`);

    await fireEvent.mouseDown(document.body);
    expect(onClose).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await fireEvent.click(screen.getByRole('menuitem', { name: 'Disabled' }));
    expect(onSelect).not.toHaveBeenCalled();
    await fireEvent.click(screen.getByRole('menuitem', { name: 'Copy path' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(onSelect).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalledOnce();
    await fireEvent.mouseDown(document.body);
    expect(onClose).toHaveBeenCalledTimes(2);
    HTMLElement.prototype.getBoundingClientRect = original;
    vi.useRealTimers();
  });
});

describe('status toast', () => {
  it('clears 1800 ms after the last request', () => {
    vi.useFakeTimers();
    const toast = new Toast(STATUS_TOAST_MS);
    toast.show('settings.autoPinToastPaused');
    vi.advanceTimersByTime(1000);
    toast.show('settings.autoPinToastListening');
    vi.advanceTimersByTime(1799);
    expect(toast.text).toBe('settings.autoPinToastListening');
    vi.advanceTimersByTime(1);
    expect(toast.text).toBe('');
    vi.useRealTimers();
  });
});

describe('confirmation dialog', () => {
  const question = {
    message: 'Save to the target?\n\nIt changes the original:\n/real/photo.jpg',
    confirm: 'settings.save',
    cancel: 'settings.cancel',
  } as const;

  it('shows the title and the explanation, answers by its buttons and Escape, and declines a question asked over it', async () => {
    const confirmation = new Confirmation();
    render(ConfirmDialog, { confirmation });
    const answers: boolean[] = [];
    const ask = async (answer: () => Promise<void>) => {
      const asked = confirmation.ask(question).then((confirmed) => answers.push(confirmed));
      await tick();
      await answer();
      await asked;
      await tick();
      expect(screen.queryByRole('dialog')).toBeNull();
    };

    await ask(async () => {
      const dialog = screen.getByRole('dialog', { name: 'Save to the target?' });
      expect(dialog.textContent).toContain('It changes the original:\n/real/photo.jpg');
      expect(document.activeElement?.textContent).toBe('Save');
      await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    });
    await ask(() => fireEvent.click(screen.getByRole('button', { name: 'Save' })).then(() => {}));
    await ask(() => fireEvent.keyDown(window, { key: 'Escape' }).then(() => {}));
    await ask(async () => {
      const newer = confirmation.ask({ ...question, message: 'Clear all?' });
      await tick();
      expect(screen.getByRole('dialog', { name: 'Clear all?' })).toBeTruthy();
      await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
      expect(await newer).toBe(true);
    });
    expect(answers).toEqual([false, true, false, false]);
  });
});

describe('a link that cannot be opened', () => {
  it('is passed to the native side in its normal form; when no browser takes it, its address is shown to copy', async () => {
    let browser = true;
    const host = installFakeHost({
      open_external_url: () => {
        if (!browser) throw 'Failed to open URL: xdg-open ended with status 3';
        return null;
      },
    });
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const links = new ExternalLinks();
    render(UnopenedLinkDialog, { links });

    for (const address of ['mailto:someone@example.com', 'not a link', 'HTTPS://Lumvexa.app']) await links.open(address);
    await tick();
    expect(host.callsOf('open_external_url')).toEqual([{ url: 'https://lumvexa.app/' }]);
    expect(screen.queryByRole('dialog')).toBeNull();

    browser = false;
    await links.open('https://lumvexa.app/skill?locale=en');
    await tick();
    const dialog = screen.getByRole('dialog', { name: "Couldn't open the link" });
    const field = within(dialog).getByRole('textbox', { name: 'Address' }) as HTMLInputElement;
    expect([field.value, document.activeElement]).toEqual(['https://lumvexa.app/skill?locale=en', field]);
    await fireEvent.click(within(dialog).getByRole('button', { name: 'Copy address' }));
    await vi.waitFor(() => within(dialog).getByRole('button', { name: 'Copied' }));
    expect(writeText).toHaveBeenCalledWith('https://lumvexa.app/skill?locale=en');
    await fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    delete window.lumvexaHost;
  });
});

describe('wrapping toolbar', () => {
  it('hides only the separators left at the start or the end of a row', () => {
    // Rows of 36 px; items of a row share its middle whatever their height.
    const layout: [string, number, number][] = [
      ['group', 0, 28],
      ['separator', 0, 18],
      ['group', 0, 24],
      ['separator', 0, 18],
      ['group', 1, 28],
      ['separator', 1, 18],
      ['group', 1, 16],
      ['separator', 1, 18],
    ];
    const toolbar = document.createElement('div');
    for (const [kind, row, height] of layout) {
      const item = toolbar.appendChild(document.createElement('div'));
      item.className = kind === 'separator' ? 'toolbar-separator' : 'toolbar-group';
      const top = row * 36 + (36 - height) / 2;
      item.getBoundingClientRect = () => new DOMRect(0, top, 20, height);
    }
    markRowEdges(toolbar);
    const marks = [...toolbar.querySelectorAll('.toolbar-separator')].map((item) => item.hasAttribute('data-row-edge'));
    expect(marks).toEqual([false, true, false, true]);
  });
});
