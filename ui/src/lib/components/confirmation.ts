// The interface's own confirmation dialog: one question at a time, answered by its two buttons.
import { writable, type Readable } from 'svelte/store';
import type { TextKey } from '../i18n';

export interface Question {
  /** The question; a blank line parts its title from the explanation below it. */
  message: string;
  /** The labels of the button that agrees and of the one that declines. */
  confirm: TextKey;
  cancel: TextKey;
}

interface OpenQuestion extends Question {
  answer: (confirmed: boolean) => void;
}

const asked = writable<OpenQuestion | null>(null);
/** The question the confirmation dialog shows, or null. */
export const openQuestion: Readable<OpenQuestion | null> = { subscribe: asked.subscribe };

let current: OpenQuestion | null = null;

/** Asks `question` in the confirmation dialog: true once confirmed. A newer question declines an open one. */
export function askConfirmation(question: Question): Promise<boolean> {
  return new Promise((resolve) => {
    current?.answer(false);
    const open: OpenQuestion = {
      ...question,
      answer: (confirmed) => {
        if (current === open) {
          current = null;
          asked.set(null);
        }
        resolve(confirmed);
      },
    };
    current = open;
    asked.set(open);
  });
}
