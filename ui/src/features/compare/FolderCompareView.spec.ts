import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { controllableHost, listing, newState, settle } from './fake-folders';
import { language } from '$lib/i18n';
import FolderCompareView from './FolderCompareView.svelte';

// A whole view renders per test, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

afterEach(() => {
  delete window.lumvexaHost;
});

function shown() {
  const compare = newState();
  const choose = vi.spyOn(compare, 'chooseFolder').mockResolvedValue();
  render(FolderCompareView, { compare, active: true, externalDropZone: null });
  return { compare, choose };
}

/** A press and release of the left button, as the pointer makes them. */
async function click(element: Element) {
  await fireEvent.mouseDown(element, { button: 0 });
  await fireEvent.mouseUp(element, { button: 0 });
  await fireEvent.click(element, { button: 0 });
}

describe('an empty pane', () => {
  it('opens one chooser for one click, from the pointer or the keyboard', async () => {
    controllableHost({});
    const { choose } = shown();
    const drop = screen.getByRole('button', { name: 'Click to choose folder B' });
    await click(drop);
    expect(choose.mock.calls).toEqual([['B']]);

    // Enter on the focused drop button is a click without a press.
    await fireEvent.click(drop, { detail: 0 });
    expect(choose.mock.calls).toEqual([['B'], ['B']]);
  });

  it('opens one chooser for one click while the other side loads', async () => {
    controllableHost({ '/a': listing('/a', 2) }, ['scan_compare_folder']);
    const { compare, choose } = shown();
    void compare.loadSide('A', '/a');
    await settle();
    expect(compare.busy).toBe(true);
    await click(screen.getByRole('button', { name: 'Click to choose folder B' }));
    expect(choose.mock.calls).toEqual([['B']]);
  });

  it('with a folder and nothing to show, a press on it opens the chooser', async () => {
    controllableHost({ '/a': [] });
    const { compare, choose } = shown();
    await compare.loadSide('A', '/a');
    await settle();
    await click(screen.getByRole('img', { name: 'A image preview' }));
    expect(choose.mock.calls).toEqual([['A']]);
  });
});

describe('the panes', () => {
  afterEach(() => language.setMode('system'));

  it('are named for screen readers in the interface language', async () => {
    controllableHost({});
    language.setMode('zh-Hans');
    shown();
    await settle();
    expect(screen.getAllByRole('img').map((pane) => pane.getAttribute('aria-label'))).toEqual(['A 图像预览', 'B 图像预览']);
  });
});

describe('the toolbar selects', () => {
  it('give the keyboard back to the view after a choice, and a pane press takes it from them', async () => {
    controllableHost({ '/a': listing('/a', 3), '/b': listing('/b', 3) });
    const { compare } = shown();
    await compare.loadSide('A', '/a');
    await compare.loadSide('B', '/b');
    await settle();
    const [mode, page] = screen.getAllByRole('combobox') as HTMLSelectElement[];

    mode.focus();
    mode.value = 'difference';
    await fireEvent.change(mode);
    expect(compare.compareMode).toBe('difference');
    expect(document.activeElement).not.toBe(mode);
    await fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect([compare.a.index, compare.compareMode]).toEqual([1, 'difference']);

    page.focus();
    const pane = screen.getByRole('img', { name: 'B image preview' });
    await click(pane);
    expect(document.activeElement).toBe(pane);
    await fireEvent.keyDown(pane, { key: ' ' });
    expect(compare.a.index).toBe(2);
  });
});
