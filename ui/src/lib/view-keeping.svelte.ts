// A page's view kept with the native side, in memory only: sent as it changes, and taken back once
// when the page is loaded anew after its web process ended (a normal start finds none).
import { untrack } from 'svelte';
import { bestEffort } from './best-effort';
import { callHost } from './host';

/** The view the page kept before its web process ended; null at a normal start and once taken. */
export function takeKeptView(): Promise<unknown> {
  return bestEffort(callHost('window:take-view'), 'the page starts as at a normal start');
}

/**
 * From now on keeps `view()` whenever it changes, at once: a page may end at any moment, and the
 * changes of one update go together. Answers the function that stops keeping it.
 */
export function keepView(view: () => object): () => void {
  let sent = '';
  return $effect.root(() => {
    $effect(() => {
      const kept = view();
      const text = JSON.stringify(kept);
      if (text === sent) return;
      sent = text;
      untrack(() =>
        bestEffort(
          callHost('window:keep-view', { view: kept }),
          'a page loaded anew after its web process ended shows the view kept before this change',
        ),
      );
    });
  });
}
