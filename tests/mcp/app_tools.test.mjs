// The seven tools of lumvexa-cli's MCP server, driven by the official MCP TypeScript SDK client,
// against the running application. Started by tests/e2e/test_automation_mcp.py, which runs the
// application and names the programs and the photographs in the environment:
// LUMVEXA_CLI_BIN, LUMVEXA_APP_BIN, LUMVEXA_PHOTOS_A and LUMVEXA_PHOTOS_B (JSON lists of paths).

import assert from 'node:assert/strict';
import { dirname } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const cli = process.env.LUMVEXA_CLI_BIN;
const a = JSON.parse(process.env.LUMVEXA_PHOTOS_A ?? '[]');
const b = JSON.parse(process.env.LUMVEXA_PHOTOS_B ?? '[]');
assert.ok(cli && a.length === 3 && b.length === 3, 'the e2e test names the tool and the photographs');
const folderA = dirname(a[0]);
const folderB = dirname(b[0]);

async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result;
}

describe('the MCP tools against the running application', () => {
  let client;

  before(async () => {
    client = new Client({ name: 'lumvexa-e2e', version: '1.0.0' });
    await client.connect(new StdioClientTransport({ command: cli, args: ['mcp', '--stdio'], env: process.env, stderr: 'inherit' }));
  });

  after(async () => {
    await client?.close();
  });

  test('each tool is performed and answered', async () => {
    const calls = [
      ['lumvexa_show', { image: a[1], view: 'actual' }, 'free-compare', 'Opened Lumvexa Free Compare.',
        { active_tab: 'multi', image: a[1], images_count: 1 }],
      ['lumvexa_show', { folder: folderA, select: a[2] }, 'browse', 'Opened Lumvexa Browse.',
        { active_tab: 'single', folder: folderA, image: null }],
      ['lumvexa_compare', { a: a[1], b: b[2], mode: 'difference' }, 'compare', 'Opened Lumvexa Folder Compare pair.',
        { a_path: a[1], active_tab: 'compare', b_path: b[2], mode: 'difference' }],
      ['lumvexa_board', { images: [a[0], b[0]], sync_pan: true, view: 'center' }, 'free-compare', 'Opened Lumvexa Free Compare.',
        { active_tab: 'multi', folder: null, images_count: 2 }],
      ['lumvexa_board', { folder: folderB, replace: true }, 'free-compare', 'Opened Lumvexa Free Compare.',
        { active_tab: 'multi', folder: folderB, images_count: 3 }],
      ['lumvexa_dir_compare', { a_dir: folderA, b_dir: folderB, pairing: 'same-name', start: 'first', mode: 'overlay' }, 'compare',
        'Opened Lumvexa Folder Compare directories.',
        { active_tab: 'compare', folder_a: folderA, folder_b: folderB, images_a_count: 3, images_b_count: 3, mode: 'overlay' }],
      ['lumvexa_pin', { current: true, source: 'compare-result', opacity: 0.9 }, 'pin', 'Pinned current Lumvexa compare view.',
        { source: 'compare-result' }],
      ['lumvexa_snapshot', { workspace: 'compare' }, 'compare', 'Accepted Lumvexa snapshot request.',
        { active_tab: 'compare', workspace: 'compare' }],
    ];
    for (const [name, args, workspace, message, metrics] of calls) {
      const { isError, structuredContent: result } = await call(client, name, args);
      assert.equal(isError, false, `${name}: ${result.message}`);
      assert.deepEqual(
        { ok: result.ok, workspace: result.workspace, message: result.message, metrics: result.metrics, error_code: result.error_code },
        { ok: true, workspace, message, metrics, error_code: null },
        name,
      );
    }
  });

  test('pins of a file and clipboard-watch are answered natively', async () => {
    const pin = await call(client, 'lumvexa_pin', { image: a[0], opacity: 0.8 });
    assert.equal(pin.isError, false, pin.structuredContent.message);
    assert.equal(pin.structuredContent.message, 'Pinned image in Lumvexa.');
    assert.deepEqual(Object.keys(pin.structuredContent.metrics), ['pin_id']);
    const watch = (await call(client, 'lumvexa_clipboard_watch', { action: 'pause' })).structuredContent;
    assert.deepEqual([watch.ok, watch.message, watch.metrics.paused], [true, 'Updated Lumvexa clipboard auto pin.', true]);
  });

  test('failures come back as failed results with their messages', async () => {
    const notAnImage = `${folderA}/notes.txt`;
    const compare = await call(client, 'lumvexa_compare', { a: notAnImage, b: a[0] });
    assert.equal(compare.isError, true);
    assert.equal(compare.structuredContent.error_code, 'frontend_error');
    assert.equal(compare.structuredContent.message, `Unsupported image file: ${notAnImage}`);
  });
});
