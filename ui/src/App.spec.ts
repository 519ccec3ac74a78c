import { render } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import App from './App.svelte';

afterEach(() => {
  delete window.lumvexaHost;
  history.replaceState(null, '', '/');
});

describe('a secondary page', () => {
  it.each([
    ['?view=fullscreen', 'fullscreen-1'],
    ['?view=multi-fullscreen', 'multi-fullscreen-1'],
    ['', 'pin-3'],
    ['', 'pin-controls-3'],
  ])('%s in window %s loads no settings and calls nothing', async (query, label) => {
    history.replaceState(null, '', `/${query}`);
    const host = installFakeHost({}, label);
    const listen = window.lumvexaHost!.listen;
    let listened = 0;
    window.lumvexaHost!.listen = (...args) => {
      listened++;
      return listen(...args);
    };
    const { container } = render(App);
    await Promise.resolve();
    expect(host.calls).toEqual([]);
    expect(listened).toBe(0);
    expect(container.querySelector('.app-shell')).toBeNull();
  });
});
