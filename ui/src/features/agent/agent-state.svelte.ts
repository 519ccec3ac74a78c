// The "Agent & Automation" dialog: the native agent settings, a pairing shown once, and the busy
// flag that keeps one change at a time.
import { createContext } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import type { TextKey } from '$lib/i18n';
import type { AgentIntegrationStatus, AgentPairing, UpdateChannelInfo } from '$lib/records';
import { pickFolder } from '$lib/pickers';

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The MCP client configuration of a pairing, as copied to the clipboard. */
export function pairingConfig(pairing: AgentPairing): string {
  return JSON.stringify(
    { transport: 'streamable-http', url: pairing.endpoint, headers: { Authorization: `Bearer ${pairing.token}` } },
    null,
    2,
  );
}

/** The text key of the summary in the settings panel, with its values. */
export function agentSummary(
  channel: UpdateChannelInfo | null,
  status: AgentIntegrationStatus | null,
): [TextKey, Record<string, number>?] {
  if (!channel || channel.channel !== 'app_store') return ['agent.cliReady'];
  if (!status?.enabled) return ['agent.disabled'];
  const count = status.paired_agents.length;
  return count > 0 ? ['agent.connected', { count }] : ['agent.waiting'];
}

export class AgentState {
  #open = $state(false);
  #status = $state<AgentIntegrationStatus | null>(null);
  #pairing = $state<AgentPairing | null>(null);
  #name = $state('Local Agent');
  #busy = $state(false);
  #error = $state('');
  #copied = $state(false);

  get open(): boolean {
    return this.#open;
  }
  get status(): AgentIntegrationStatus | null {
    return this.#status;
  }
  get pairing(): AgentPairing | null {
    return this.#pairing;
  }
  get name(): string {
    return this.#name;
  }
  get busy(): boolean {
    return this.#busy;
  }
  get error(): string {
    return this.#error;
  }
  get copied(): boolean {
    return this.#copied;
  }

  setName(name: string): void {
    this.#name = name;
  }

  async openDialog(): Promise<void> {
    this.#open = true;
    this.#pairing = null;
    this.#copied = false;
    try {
      this.#status = await invoke('get_agent_integration_status');
      this.#error = this.#status.last_error ?? '';
    } catch (error) {
      this.#error = errorMessage(error);
    }
  }

  /** The close button, Done, the backdrop and Escape; none of them while a change runs. */
  close(): void {
    if (this.#busy) return;
    this.#open = false;
    this.#pairing = null;
    this.#copied = false;
  }

  async toggleEnabled(): Promise<void> {
    await this.#change(async () => {
      const status = await invoke('set_agent_integration_enabled', { enabled: !this.#status?.enabled });
      this.#status = status;
      if (!status.enabled) this.#pairing = null;
    });
  }

  async addAgent(): Promise<void> {
    const name = this.#name.trim();
    if (!name) return;
    await this.#change(async () => {
      this.#pairing = await invoke('create_agent_pairing', { name });
      this.#status = await invoke('get_agent_integration_status');
      this.#copied = false;
    });
  }

  async addFolder(): Promise<void> {
    if (this.#busy) return;
    const path = await pickFolder('agent.addFolder');
    if (!path) return;
    await this.#change(async () => {
      this.#status = await invoke('authorize_agent_directory', { path });
    });
  }

  async revoke(id: string): Promise<void> {
    this.#status = (await bestEffort(invoke('revoke_paired_agent', { id }), 'a failed revocation leaves the list as it was')) ?? this.#status;
  }

  async removeFolder(path: string): Promise<void> {
    this.#status = (await bestEffort(invoke('remove_agent_authorized_directory', { path }), 'a failed removal leaves the list as it was')) ?? this.#status;
  }

  async copyConfig(): Promise<void> {
    if (!this.#pairing) return;
    const text = pairingConfig(this.#pairing);
    const copied = await bestEffort(async () => {
      await navigator.clipboard.writeText(text);
      return true;
    }, 'without the clipboard the copied label stays away');
    if (copied) this.#copied = true;
  }

  async #change(run: () => Promise<void>): Promise<void> {
    if (this.#busy) return;
    this.#busy = true;
    this.#error = '';
    try {
      await run();
    } catch (error) {
      this.#error = errorMessage(error);
    } finally {
      this.#busy = false;
    }
  }
}

export const [getAgent, setAgent] = createContext<AgentState>();
