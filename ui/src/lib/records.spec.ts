// The request record the interface declares against the request files the tool writes (the shared
// golden files): the same members, and values of the declared types. Checked by the type checker.
import { describe, expectTypeOf, it } from 'vitest';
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

/** The golden file holds every member of the command's request, "ack_path" aside, and nothing else. */
function expectSameRequest<C extends AutomationCommand>(golden: AsRead<RequestOf<C>>): AsRead<RequestOf<C>> {
  return golden;
}

describe('the automation request record', () => {
  it('has the members and value types of the request files', () => {
    expectTypeOf<keyof typeof show | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'show'>>();
    expectTypeOf<keyof typeof showFolder | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'show'>>();
    expectTypeOf<keyof typeof compare | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'compare'>>();
    expectTypeOf<keyof typeof pin | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'pin'>>();
    expectTypeOf<keyof typeof board | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'board'>>();
    expectTypeOf<keyof typeof boardFolder | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'board'>>();
    expectTypeOf<keyof typeof dirCompare | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'dir-compare'>>();
    expectTypeOf<keyof typeof snapshot | 'ack_path'>().toEqualTypeOf<keyof RequestOf<'snapshot'>>();
    expectSameRequest<'show'>(show);
    expectSameRequest<'show'>(showFolder);
    expectSameRequest<'compare'>(compare);
    expectSameRequest<'pin'>(pin);
    expectSameRequest<'board'>(board);
    expectSameRequest<'board'>(boardFolder);
    expectSameRequest<'dir-compare'>(dirCompare);
    expectSameRequest<'snapshot'>(snapshot);
  });

  it('has no clipboard-watch request: the native side carries those out', () => {
    expectTypeOf<(typeof clipboardWatch)['command']>().toEqualTypeOf<string>();
    expectTypeOf<'clipboard-watch'>().not.toExtend<AutomationCommand>();
  });
});
