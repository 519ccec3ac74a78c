// lumvexa-cli's MCP server driven by the official MCP TypeScript SDK client, against the stand-in
// application of the C++ tests. LUMVEXA_CLI_BIN and LUMVEXA_STAND_IN_BIN name the built programs.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { EmptyResultSchema, McpError } from '@modelcontextprotocol/sdk/types.js';

const cli = process.env.LUMVEXA_CLI_BIN;
const standIn = process.env.LUMVEXA_STAND_IN_BIN;
assert.ok(cli && standIn, 'LUMVEXA_CLI_BIN and LUMVEXA_STAND_IN_BIN must name the built programs');

const TOOLS = {
  lumvexa_show: { properties: ['folder', 'image', 'select', 'view', 'zoom'] },
  lumvexa_compare: { properties: ['a', 'b', 'board', 'metrics', 'mode', 'snapshot'], required: ['a', 'b'] },
  lumvexa_pin: { properties: ['always_on_top', 'clipboard', 'current', 'image', 'opacity', 'position', 'size', 'source'] },
  lumvexa_board: { properties: ['append', 'folder', 'images', 'limit', 'replace', 'snapshot', 'sync_pan', 'view'] },
  lumvexa_dir_compare: {
    properties: ['a_dir', 'b_dir', 'limit', 'mode', 'pairing', 'snapshot', 'start', 'summary'],
    required: ['a_dir', 'b_dir'],
  },
  lumvexa_snapshot: { properties: ['include_ui', 'output', 'pin_id', 'workspace'] },
  lumvexa_clipboard_watch: { properties: ['action', 'position', 'shortcut'], required: ['action'] },
};

describe('lumvexa-cli MCP server with the SDK client', () => {
  let dir;
  let client;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'lumvexa-mcp-'));
    writeFileSync(join(dir, 'a.png'), 'x');
    writeFileSync(join(dir, 'b.png'), 'y');
    mkdirSync(join(dir, 'left'));
    mkdirSync(join(dir, 'right'));
    client = new Client({ name: 'lumvexa-tests', version: '1.0.0' });
    const transport = new StdioClientTransport({
      command: cli,
      args: ['mcp', '--stdio'],
      cwd: dir,
      env: { ...process.env, LUMVEXA_CACHE_DIR: join(dir, 'cache'), LUMVEXA_APP_BIN: standIn },
      stderr: 'pipe',
    });
    await client.connect(transport);
  });

  after(async () => {
    await client?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  test('initializes at protocol 2025-06-18 with the tools capability', () => {
    assert.deepEqual(client.getServerVersion(), {
      description: 'Local visual workspace automation for Lumvexa',
      name: 'lumvexa',
      version: '1.3.1',
    });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
    assert.equal(client.getInstructions(), undefined);
  });

  test('lists the seven tools with their schemas', async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), Object.keys(TOOLS));
    for (const tool of tools) {
      const expected = TOOLS[tool.name];
      assert.equal(tool.inputSchema.type, 'object');
      assert.deepEqual(Object.keys(tool.inputSchema.properties), expected.properties);
      assert.deepEqual(tool.inputSchema.required, expected.required);
      assert.ok(tool.description.length > 0);
    }
    const board = tools.find((t) => t.name === 'lumvexa_board').inputSchema.properties;
    assert.deepEqual(board.images, { items: { type: 'string' }, maxItems: 9, type: 'array' });
    assert.deepEqual(board.limit, { maximum: 9, minimum: 1, type: 'integer' });
  });

  test('calls every tool against the stand-in and reads structured results', async () => {
    const calls = [
      ['lumvexa_show', { image: 'a.png' }, 'show'],
      ['lumvexa_compare', { a: 'a.png', b: 'b.png', mode: 'difference', metrics: true }, 'compare'],
      ['lumvexa_pin', { clipboard: true, opacity: 0.5 }, 'pin'],
      ['lumvexa_board', { images: ['a.png', 'b.png'], sync_pan: true }, 'board'],
      ['lumvexa_dir_compare', { a_dir: 'left', b_dir: 'right', limit: 3 }, 'dir-compare'],
      ['lumvexa_snapshot', { workspace: 'browse', label: 'from sdk' }, 'snapshot'],
      ['lumvexa_clipboard_watch', { action: 'pause' }, 'clipboard-watch'],
    ];
    for (const [name, args, command] of calls) {
      const result = await client.callTool({ name, arguments: args });
      assert.equal(result.isError, false, `${name}: ${result.content?.[0]?.text}`);
      const structured = result.structuredContent;
      assert.equal(structured.ok, true);
      assert.equal(structured.command, command);
      assert.match(structured.message, /^stand-in handled \d+-[a-z-]+\.json$/);
      assert.deepEqual(JSON.parse(result.content[0].text), structured);
    }
  });

  test('a tool without arguments runs with none; wait false returns at once', async () => {
    const none = await client.callTool({ name: 'lumvexa_snapshot' });
    assert.equal(none.isError, false);
    const submitted = await client.callTool({ name: 'lumvexa_show', arguments: { folder: 'left', wait: false } });
    assert.equal(submitted.structuredContent.message, 'Opened Lumvexa Browse for left.');
    assert.equal(submitted.structuredContent.workspace, 'browse');
  });

  test('faults come back as failed results', async () => {
    const unknown = await client.callTool({ name: 'lumvexa_open', arguments: {} });
    assert.equal(unknown.isError, true);
    assert.equal(unknown.structuredContent.message, 'Unknown Lumvexa tool: lumvexa_open');
    assert.equal(unknown.structuredContent.error_code, 'invalid_arguments');

    const wrongType = await client.callTool({ name: 'lumvexa_show', arguments: { image: 5 } });
    assert.equal(wrongType.isError, true);
    assert.equal(wrongType.structuredContent.command, 'lumvexa-show');
    assert.equal(wrongType.structuredContent.message, 'image must be a string.');

    const missing = await client.callTool({ name: 'lumvexa_show', arguments: { image: 'missing.png' } });
    assert.equal(missing.structuredContent.error_code, 'path_not_found');
    assert.equal(missing.structuredContent.path, join(dir, 'missing.png'));
  });

  test('protocol errors', async () => {
    await assert.rejects(client.request({ method: 'resources/list' }, EmptyResultSchema), (error) => {
      assert.ok(error instanceof McpError);
      assert.equal(error.code, -32601);
      assert.match(error.message, /Method not found: resources\/list/);
      return true;
    });
    await assert.rejects(client.request({ method: 'tools/call', params: { arguments: {} } }, EmptyResultSchema), (error) => {
      assert.equal(error.code, -32602);
      assert.match(error.message, /tools\/call requires a tool name and arguments\./);
      return true;
    });
    await client.ping();
  });

  // JSON-RPC answers an unreadable line with id null, which the SDK's message schema does not
  // accept (it reports such a line to its onerror), so these lines are read as plain JSON.
  test('a line that is not JSON gets a parse error with id null', async () => {
    const server = spawn(cli, ['mcp'], { stdio: ['pipe', 'pipe', 'pipe'] });
    let output = '';
    server.stdout.on('data', (chunk) => (output += chunk));
    server.stdin.end('{"id":1,"method":"ping"\n{"id":2,"method":"ping"}\n');
    const status = await new Promise((resolve) => server.on('close', resolve));
    assert.equal(status, 0);
    const messages = output.trimEnd().split('\n').map((line) => JSON.parse(line));
    assert.equal(messages.length, 2);
    assert.equal(messages[0].id, null);
    assert.equal(messages[0].error.code, -32700);
    assert.match(messages[0].error.message, /^Parse error: /);
    assert.deepEqual(messages[1], { id: 2, jsonrpc: '2.0', result: {} });
  });
});
