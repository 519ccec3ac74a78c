// A stand-in for the native host in tests: records every call and emits events on demand.

import type { CommandName, Events, HostCallName } from './host';

type Handler = (args: Record<string, unknown>) => unknown;

type CallName = CommandName | HostCallName;

export interface FakeHost {
  /** Every call in order, as [name, args]. */
  calls: [string, Record<string, unknown>][];
  /** The calls of one command, as their arguments. */
  callsOf(name: CallName): Record<string, unknown>[];
  /** Every event sent to a window, as [label, event, payload]. */
  emitted: [string, string, unknown][];
  emit<K extends keyof Events>(event: K, payload: Events[K]): void;
}

/** Installs a fake host whose commands answer through `handlers` (an unknown name rejects). */
export function installFakeHost(
  handlers: Partial<Record<CallName, Handler>> = {},
  label = 'main',
): FakeHost {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: [string, Record<string, unknown>][] = [];
  const emitted: [string, string, unknown][] = [];
  window.lumvexaHost = {
    label,
    async invoke(name, args) {
      calls.push([name, args as Record<string, unknown>]);
      const handler = handlers[name as CallName];
      if (!handler) throw new Error(`Command ${name} not found`);
      return handler(args as Record<string, unknown>);
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
    async emitTo(target, event, payload) {
      emitted.push([target, event, payload]);
    },
    ready() {},
  };
  return {
    calls,
    emitted,
    callsOf: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
  };
}
