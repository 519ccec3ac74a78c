import { afterEach, describe, expect, it } from 'vitest';
import { controllableHost, listing, newState } from './fake-folders';

afterEach(() => {
  delete window.lumvexaHost;
});

describe('keys', () => {
  const key = (key: string, init: KeyboardEventInit = {}) => new KeyboardEvent('keydown', { key, cancelable: true, ...init });

  it('steps pairs and fits, but not while typing, in a modal, or with Ctrl, Meta or Alt', async () => {
    controllableHost({ '/a': listing('/a', 5), '/b': listing('/b', 5) });
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    for (const [name, init] of [['ArrowRight', {}], [' ', {}], ['ArrowDown', {}]] as const) {
      const event = key(name, init);
      state.input.handleKey(event);
      expect(event.defaultPrevented).toBe(true);
    }
    expect(state.a.index).toBe(3);
    state.input.handleKey(key('Backspace'));
    expect(state.a.index).toBe(2);

    for (const init of [{ ctrlKey: true }, { metaKey: true }, { altKey: true }]) state.input.handleKey(key('ArrowRight', init));
    const field = document.body.appendChild(document.createElement('input'));
    field.focus();
    state.input.handleKey(key('ArrowRight'));
    field.remove();
    const modal = document.body.appendChild(document.createElement('div'));
    modal.setAttribute('aria-modal', 'true');
    state.input.handleKey(key('ArrowRight'));
    modal.remove();
    expect(state.a.index).toBe(2);
  });
});
