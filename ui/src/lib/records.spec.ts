// The request record the interface declares against the request files the tool writes (the shared
// golden files): the same members, and values of the declared types. Checked by the type checker.
import { describe, expect, expectTypeOf, it } from 'vitest';
import type { AutomationCommand, RequestOf } from '../features/automation/handler';
import board from '../../../tests/golden/request-board.json';
import boardFolder from '../../../tests/golden/request-board-folder.json';
import compare from '../../../tests/golden/request-compare.json';
import dirCompare from '../../../tests/golden/request-dir-compare.json';
import pin from '../../../tests/golden/request-pin.json';
import show from '../../../tests/golden/request-show.json';
import showFolder from '../../../tests/golden/request-show-folder.json';
import snapshot from '../../../tests/golden/request-snapshot.json';
import clipboardWatch from '../../../tests/golden/request-clipboard-watch.json';

/** A request as JSON reads it: its word types widened to strings. */
type AsRead<T> = { [K in keyof T]: T[K] extends string ? string : T[K] extends string | null ? string | null : T[K] };

/** The request files of each command the interface takes, read as its record: one missing fails. */
const GOLDEN: { [C in AutomationCommand]: AsRead<RequestOf<C>>[] } = {
  show: [show, showFolder],
  compare: [compare],
  pin: [pin],
  board: [board, boardFolder],
  'dir-compare': [dirCompare],
  snapshot: [snapshot],
};

describe('the automation request record', () => {
  it('has exactly the members of the request files', () => {
    expectTypeOf<keyof typeof show | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'show'>>();
    expectTypeOf<keyof typeof showFolder | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'show'>>();
    expectTypeOf<keyof typeof compare | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'compare'>>();
    expectTypeOf<keyof typeof pin | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'pin'>>();
    expectTypeOf<keyof typeof board | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'board'>>();
    expectTypeOf<keyof typeof boardFolder | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'board'>>();
    expectTypeOf<keyof typeof dirCompare | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'dir-compare'>>();
    expectTypeOf<keyof typeof snapshot | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'snapshot'>>();
  });

  it.each(Object.entries(GOLDEN))('files of %s name their command', (command, files) => {
    for (const file of files) expect(file.command).toBe(command);
  });

  it('has no clipboard-watch request: the native side carries those out', () => {
    expectTypeOf<(typeof clipboardWatch)['command']>().toEqualTypeOf<string>();
    expectTypeOf<'clipboard-watch'>().not.toExtend<AutomationCommand>();
  });
});
