import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Playback, storePlayback, storedPlayback, type PlaybackMode, type PlaybackSettings } from './playback.svelte';

/**
 * A list of `count` images at `index`, played as the pages play it: by an effect that runs the
 * timer. Its pictures are on screen at once unless the test says when (`list.shown`).
 */
function played(settings: PlaybackSettings, count = 3, index = 0) {
  const list = $state({ count, index, shown: true });
  const changes: PlaybackSettings[] = [];
  const ticks: number[] = [];
  const playback: Playback = new Playback(
    {
      count: () => list.count,
      index: () => list.index,
      shown: () => list.shown,
      next: () => (list.index = playback.nextIndex() ?? list.index),
    },
    { changed: () => changes.push(playback.settings), tick: () => ticks.push(list.index) },
    settings,
  );
  let active = $state(true);
  const stop = $effect.root(() => {
    $effect(() => playback.run(active));
  });
  return { playback, list, changes, ticks, stop, setActive: (value: boolean) => (active = value) };
}

const settings = (mode: PlaybackMode, running = mode !== 'manual', interval = 2): PlaybackSettings => ({ mode, running, interval });

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the slideshow timer', () => {
  it('steps auto playback each interval and at the last image returns to manual, once', async () => {
    const { playback, list, changes, ticks, stop } = played(settings('auto'), 3, 1);
    await vi.advanceTimersByTimeAsync(1999);
    expect(list.index).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(list.index).toBe(2);
    await vi.advanceTimersByTimeAsync(2000);
    expect([list.index, playback.mode, playback.running]).toEqual([2, 'manual', false]);
    expect(changes).toEqual([settings('manual', false)]);
    expect(ticks).toEqual([1, 2]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(ticks).toHaveLength(2);
    stop();
  });

  it('wraps loop playback from the last image to the first and plays on', async () => {
    const { playback, list, stop } = played(settings('loop'), 3, 2);
    await vi.advanceTimersByTimeAsync(6000);
    expect([list.index, playback.mode, playback.running]).toEqual([2, 'loop', true]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(list.index).toBe(0);
    stop();
  });

  it('starts the interval again when the image, the count, the interval or running changes', async () => {
    const { playback, list, stop } = played(settings('loop'), 5, 0);
    await vi.advanceTimersByTimeAsync(1500);
    list.index = 3;
    await vi.advanceTimersByTimeAsync(1500);
    expect(list.index).toBe(3);
    list.count = 6;
    await vi.advanceTimersByTimeAsync(1500);
    playback.setInterval(5);
    await vi.advanceTimersByTimeAsync(4999);
    expect(list.index).toBe(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(list.index).toBe(4);
    playback.pause();
    await vi.advanceTimersByTimeAsync(4000);
    playback.toggle();
    await vi.advanceTimersByTimeAsync(4999);
    expect(list.index).toBe(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(list.index).toBe(5);
    stop();
  });

  it('counts each interval from when the picture is on screen, however long it took to come', async () => {
    const { list, stop } = played(settings('loop'), 3, 0);
    list.shown = false;
    await vi.advanceTimersByTimeAsync(5000);
    expect(list.index).toBe(0);
    list.shown = true;
    await vi.advanceTimersByTimeAsync(1999);
    expect(list.index).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(list.index).toBe(1);
    // The next picture takes three intervals to come, and still shows for a whole one.
    list.shown = false;
    await vi.advanceTimersByTimeAsync(6000);
    list.shown = true;
    await vi.advanceTimersByTimeAsync(1999);
    expect(list.index).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(list.index).toBe(2);
    stop();
  });

  it.each([
    ['while inactive', settings('loop'), 3, false],
    ['while paused', settings('loop', false), 3, true],
    ['in manual mode', settings('manual', true), 3, true],
    ['with one image', settings('loop'), 1, true],
  ])('arms nothing %s', async (_, start, count, active) => {
    const { list, ticks, stop, setActive } = played(start, count);
    setActive(active);
    await vi.advanceTimersByTimeAsync(20_000);
    expect([list.index, ticks]).toEqual([0, []]);
    stop();
  });

  it('stops when its effect goes', async () => {
    const { list, stop } = played(settings('loop'));
    await vi.advanceTimersByTimeAsync(1000);
    stop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(list.index).toBe(0);
  });
});

describe('the slideshow settings', () => {
  it('runs a chosen mode at once unless it is manual, and keeps the interval to the offered ones', () => {
    const { playback, changes, stop } = played(settings('manual'));
    playback.setMode('loop');
    expect(playback.settings).toEqual(settings('loop', true));
    playback.pause();
    expect(playback.settings).toEqual(settings('loop', false));
    playback.setInterval(4);
    expect(playback.interval).toBe(3);
    playback.setInterval(10);
    playback.stop();
    expect(playback.settings).toEqual(settings('manual', false, 10));
    expect(changes).toHaveLength(5);
    stop();
  });

  it.each([
    ['manual never runs', settings('manual', true), settings('manual', false)],
    ['a paused loop stays paused', settings('loop', false, 5), settings('loop', false, 5)],
    ['an interval not offered becomes 3', settings('auto', true, 4), settings('auto', true, 3)],
  ])('restores settings from elsewhere without telling: %s', (_, given, expected) => {
    const { playback, changes, stop } = played(settings('loop'));
    playback.restore(given);
    expect([playback.settings, changes]).toEqual([expected, []]);
    stop();
  });

  it.each([
    ['manual', 3, false, false],
    ['auto with one image', 1, false, false],
    ['auto', 3, true, true],
  ] as const)('toggles only with something to play: %s', (name, count, toggled, running) => {
    const { playback, stop } = played(settings(name.split(' ')[0] as PlaybackMode, false), count);
    expect(playback.toggle()).toBe(toggled);
    expect(playback.running).toBe(running);
    stop();
  });

  it.each([
    [settings('manual'), 'toolbar.playbackUnavailable'],
    [settings('auto', true), 'toolbar.playbackPause'],
    [settings('loop', false), 'toolbar.playbackStart'],
  ])('titles the play button for %o', (start, title) => {
    const { playback, stop } = played(start);
    expect(playback.playTitle).toBe(title);
    stop();
  });

  it('remembers the mode and interval; a remembered mode plays, anything unknown is manual at 3 s', () => {
    expect(storedPlayback()).toEqual(settings('manual', false, 3));
    storePlayback(settings('loop', false, 5));
    expect(storedPlayback()).toEqual(settings('loop', true, 5));
    localStorage.setItem('lumvexa.single.playbackMode', 'shuffle');
    localStorage.setItem('lumvexa.single.playbackIntervalSeconds', '4');
    expect(storedPlayback()).toEqual(settings('manual', false, 3));
  });
});

describe('stepping through the list', () => {
  it.each([
    // mode, count, index: previous, next, can go back, can go forward
    ['manual', 3, 0, null, 1, false, true],
    ['manual', 3, 2, 1, null, true, false],
    ['auto', 3, 2, 1, null, true, false],
    ['loop', 3, 0, 2, 1, true, true],
    ['loop', 3, 2, 1, 0, true, true],
    ['loop', 1, 0, null, null, false, false],
    ['loop', 0, 0, null, null, false, false],
  ] as const)('%s over %i images at %i', (mode, count, index, previous, next, back, forward) => {
    const { playback, stop } = played(settings(mode, false), count, index);
    expect([playback.previousIndex(), playback.nextIndex(), playback.canGoBack, playback.canGoForward]).toEqual([previous, next, back, forward]);
    stop();
  });
});
