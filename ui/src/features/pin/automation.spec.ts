import { beforeEach, describe, expect, it, vi } from 'vitest';
import { automationIntake, automationRequest as request, itFails, setUpAutomationSpec } from '../shell/fake-automation';
import { fakeViews, pin } from '../shell/fake-views';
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
