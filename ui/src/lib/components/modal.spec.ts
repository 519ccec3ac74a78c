import { afterEach, describe, expect, it, vi } from 'vitest';
import { modal, modalOpen } from './modal';

function element(html: string): HTMLElement {
  const holder = document.createElement('div');
  holder.innerHTML = html.trim();
  const made = holder.firstElementChild as HTMLElement;
  document.body.append(made);
  return made;
}

function press(key: string, shiftKey = false) {
  const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event;
}

const focused = () => document.activeElement?.id;

afterEach(() => {
  document.body.innerHTML = '';
});

describe('a modal dialog', () => {
  it('takes the focus, keeps Tab inside, makes the page inert and gives everything back when it goes', () => {
    const page = element('<main><button id="behind">Behind</button></main>');
    const behind = page.querySelector('button')!;
    behind.focus();
    const dialog = element(
      '<div><button id="one">One</button><details><summary id="two">More</summary></details><button id="three">Three</button></div>',
    );

    const action = modal(dialog);
    expect(focused()).toBe('one');
    expect(page.inert).toBe(true);
    expect(!!dialog.inert).toBe(false);
    expect(modalOpen()).toBe(true);

    const forward = ['one', 'two', 'three', 'one'].map(() => (press('Tab'), focused()));
    expect(forward).toEqual(['two', 'three', 'one', 'two']);
    const back = [0, 1, 2].map(() => (press('Tab', true), focused()));
    expect(back).toEqual(['one', 'three', 'two']);
    expect(press('ArrowRight').defaultPrevented).toBe(false);

    action.destroy();
    expect(page.inert).toBe(false);
    expect(modalOpen()).toBe(false);
    expect(focused()).toBe('behind');
  });

  it('starts at the element marked for it, and answers Escape only when asked to', () => {
    const dialog = element('<div><button id="cancel">Cancel</button><button id="ok" data-initial-focus>OK</button></div>');
    const onEscape = vi.fn();
    const action = modal(dialog);
    expect(focused()).toBe('ok');
    press('Escape');
    expect(onEscape).not.toHaveBeenCalled();
    action.update({ onEscape });
    expect(press('Escape').defaultPrevented).toBe(true);
    expect(onEscape).toHaveBeenCalledOnce();
    action.destroy();
  });

  it('stacks: a dialog over another makes the lower one inert until it goes', () => {
    const page = element('<main><button>Behind</button></main>');
    const lower = element('<div><button id="lower">Lower</button></div>');
    const lowerEscape = vi.fn();
    const lowerAction = modal(lower, { onEscape: lowerEscape });
    const upper = element('<div><button id="upper">Upper</button></div>');
    const upperAction = modal(upper);
    expect([page, lower, upper].map((e) => !!e.inert)).toEqual([true, true, false]);
    expect(focused()).toBe('upper');
    press('Tab');
    expect(focused()).toBe('upper');
    press('Escape');
    expect(lowerEscape).not.toHaveBeenCalled();

    upperAction.destroy();
    upper.remove();
    expect([page, lower].map((e) => !!e.inert)).toEqual([true, false]);
    expect(focused()).toBe('lower');
    lowerAction.destroy();
    expect(page.inert).toBe(false);
  });

  it('keeps what the page made inert itself', () => {
    const hidden = element('<section></section>');
    hidden.inert = true;
    const action = modal(element('<div><button>OK</button></div>'));
    action.destroy();
    expect(hidden.inert).toBe(true);
  });
});
