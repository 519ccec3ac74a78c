import { render } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { language } from '$lib/i18n';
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
  ])('%s in window %s loads no settings', async (query, label) => {
    history.replaceState(null, '', `/${query}`);
    const host = installFakeHost({}, label);
    const { container } = render(App);
    await Promise.resolve();
    expect(host.calls.filter(([name]) => name.endsWith('_app_state'))).toEqual([]);
    expect(container.querySelector('.app-shell')).toBeNull();
  });
});

describe('the document', () => {
  afterEach(() => language.setMode('system'));

  it('is titled as its window in the interface language, and follows a change of language', async () => {
    history.replaceState(null, '', '/?view=fullscreen');
    installFakeHost({}, 'fullscreen-1');
    language.setMode('zh-Hant');
    render(App);
    await tick();
    expect([document.title, document.documentElement.lang]).toEqual(['Lumvexa 全螢幕檢視', 'zh-Hant']);
    language.setMode('en');
    await tick();
    expect([document.title, document.documentElement.lang]).toEqual(['Lumvexa Fullscreen', 'en']);
  });
});
