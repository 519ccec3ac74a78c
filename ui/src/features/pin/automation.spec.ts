import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { automationIntake, automationRequest as request, itFails, setUpAutomationSpec } from '../shell/fake-automation';
import { fakeViews, pin } from '../shell/fake-views';
import { PIN_SOURCE_DEADLINE_MS } from './automation';
import { pinImageFile } from './openers';

vi.mock('./openers', () => ({ pinImageFile: vi.fn() }));
const pinFile = vi.mocked(pinImageFile);

setUpAutomationSpec();
beforeEach(() => {
  pinFile.mockReset().mockResolvedValue(pin('p1'));
});

describe('a pin request', () => {
  it.each([
    ['an image file', { image: '/a/night.jpg', clipboard: false, source: null }, 'Pinned image in Lumvexa.', { image: '/a/night.jpg' }],
    ['the clipboard', { image: null, clipboard: true, source: null }, 'Pinned clipboard image in Lumvexa.', { image: '/cache/clipboard/clip-1.png' }],
    ['the compare result', { image: null, clipboard: false, source: 'compare-result' }, 'Pinned current Lumvexa compare view.', { source: 'compare-result' }],
    ['the board', { image: null, clipboard: false, source: 'free-compare' }, 'Pinned current Lumvexa Free Compare image.', { source: 'free-compare', image: '/b/1.jpg', pin_id: 'p1' }],
    ['the current view', { image: null, clipboard: false, source: null }, 'Pinned the current Lumvexa view.', { source: 'browse' }],
  ])('pins %s and hands off to the pin window', async (_, fields, message, metrics) => {
    const views = fakeViews();
    views.board.firstImagePath.mockReturnValue('/b/1.jpg');
    const { run, acks, host } = automationIntake({ views });
    const pin = { position: 'top-left', size: { width: 300, height: 200 }, opacity: 0.5, always_on_top: false, focus: false };
    await run.run(request({ command: 'pin', ...pin, ...fields }));
    expect(acks[0].result).toMatchObject({ ok: true, workspace: 'pin', message, metrics });
    const options = { position: 'top-left', size: { width: 300, height: 200 }, opacity: 0.5, alwaysOnTop: false, focus: false, maxEdge: 480 };
    const used = [...pinFile.mock.calls, ...views.browseView.pinCurrentView.mock.calls, ...views.compare.pinCurrentSource.mock.calls];
    expect(used).toHaveLength(1);
    expect(used[0]).toContainEqual(options);
    expect(host.callsOf('window:show')).toEqual([]);
    expect(host.callsOf('window:hide')).toHaveLength(1);
    expect(host.callsOf('focus_app_process')).toEqual([]);
  });

  itFails([
    ['a pin of an empty board', { command: 'pin', image: null, clipboard: false, source: 'free-compare', focus: true }, 'pin', 'multi', 'Free Compare has no image to pin', {}],
    ['a pin of an empty clipboard', { command: 'pin', image: null, clipboard: true, source: null, focus: true }, 'pin', 'single', 'No clipboard image was available to pin',
      { save_clipboard_image_to_temp: () => { throw new Error('no image'); } }],
  ]);

  describe('of what Browse shows', () => {
    const current = { command: 'pin', image: null, clipboard: false, source: 'browse', focus: true };
    afterEach(() => {
      vi.useRealTimers();
    });

    it.each([
      ['shown', 'visible', []],
      // A hidden page draws nothing: the main window shows beneath the window in use, then steps aside.
      ['hidden', 'hidden', [{}]],
    ])('waits while the picture is on its way or not yet drawn, then pins it, in a %s page', async (_, visibility, shownUnfocused) => {
      vi.useFakeTimers();
      vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility as DocumentVisibilityState);
      const { run, acks, views, host } = automationIntake();
      views.browseView.pinSource.mockReturnValueOnce('pending').mockReturnValueOnce('pending');
      const done = run.run(request(current));
      await vi.advanceTimersByTimeAsync(1000);
      await done;
      expect(views.browseView.pinSource).toHaveBeenCalledTimes(3);
      expect(views.browseView.pinCurrentView).toHaveBeenCalledTimes(1);
      expect(acks[0].result).toMatchObject({ ok: true, message: 'Pinned the current Lumvexa view.' });
      expect(host.callsOf('window:show-unfocused').slice(0, 1)).toEqual(shownUnfocused);
      expect(host.callsOf('window:hide')).toHaveLength(1);
    });

    it('fails at once with why it has no picture, or after the deadline with a picture still on its way', async () => {
      vi.useFakeTimers();
      const { run, acks, views } = automationIntake();
      views.browseView.pinSource.mockReturnValueOnce({ problem: 'Browse cannot show a.jpg: Cannot be decoded' });
      await run.run(request(current));
      views.browseView.pinSource.mockReturnValue('pending');
      const done = run.run(request(current));
      await vi.advanceTimersByTimeAsync(PIN_SOURCE_DEADLINE_MS - 200);
      expect(acks).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(400);
      await done;
      expect(acks.map(({ result }) => [result.ok, result.message, result.metrics])).toEqual([
        [false, 'Browse cannot show a.jpg: Cannot be decoded', { active_tab: 'single' }],
        [false, 'Browse did not show its picture within 10 s', { active_tab: 'single' }],
      ]);
      expect(views.browseView.pinCurrentView).not.toHaveBeenCalled();
    });
  });

  it('fails a pin whose view shows nothing, and one whose window cannot open', async () => {
    const { run, acks, views } = automationIntake();
    views.browseView.pinCurrentView.mockResolvedValue(null);
    await run.run(request({ command: 'pin', image: null, clipboard: false, source: 'browse', focus: true }));
    views.compare.pinCurrentSource.mockResolvedValue(null);
    await run.run(request({ command: 'pin', image: null, clipboard: false, source: 'compare-a', focus: true }));
    pinFile.mockRejectedValue('');
    await run.run(request({ command: 'pin', image: '/a/1.jpg', clipboard: false, source: null, focus: true }));
    expect(acks.map(({ result }) => [result.ok, result.message])).toEqual([
      [false, 'Nothing in Browse could be pinned'],
      [false, 'Nothing in Folder Compare could be pinned'],
      [false, 'Unknown automation error'],
    ]);
  });
});
