// The interface's own confirmation dialog: one question at a time, answered by its two buttons.
import { createContext } from 'svelte';
import type { TextKey } from '../i18n';

export interface Question {
  /** The question; a blank line parts its title from the explanation below it. */
  message: string;
  /** The labels of the button that agrees and of the one that declines. */
  confirm: TextKey;
  cancel: TextKey;
}

export interface OpenQuestion extends Question {
  answer: (confirmed: boolean) => void;
}

export type Ask = (question: Question) => Promise<boolean>;

export class Confirmation {
  #open = $state.raw<OpenQuestion | null>(null);

  /** The question the confirmation dialog shows, or null. */
  get question(): OpenQuestion | null {
    return this.#open;
  }

  /** Asks `question` in the confirmation dialog: true once confirmed. A newer question declines an open one. */
  readonly ask: Ask = (question) =>
    new Promise((resolve) => {
      this.#open?.answer(false);
      const open: OpenQuestion = {
        ...question,
        answer: (confirmed) => {
          if (this.#open === open) this.#open = null;
          resolve(confirmed);
        },
      };
      this.#open = open;
    });
}

/** The main page's confirmation dialog. */
export const [getConfirmation, setConfirmation] = createContext<Confirmation>();
