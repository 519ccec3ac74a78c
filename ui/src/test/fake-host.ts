// A stand-in for the native host in tests: records every call and emits events on demand.

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  calls: [string, Record<string, unknown>][];
  callsOf(name: string): Record<string, unknown>[];
  emit(event: string, payload: unknown): void;
}

export function installFakeHost(handlers: Record<string, Handler> = {}, label = 'main'): FakeHost {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: [string, Record<string, unknown>][] = [];
  window.lumvexaHost = {
    label,
    async invoke(name, args) {
      calls.push([name, args]);
      const handler = handlers[name];
      if (!handler) throw new Error(`Command ${name} not found`);
      return handler(args);
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
    async emitTo() {},
  };
  return {
    calls,
    callsOf: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    emit: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
  };
}
