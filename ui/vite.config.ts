import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';
import { loadEnv } from 'vite';
import { defineConfig } from 'vitest/config';
import project from '../version.json';

// A slow or busy machine slows every test alike: the end-to-end tests' wait deadline (60 s unless
// LUMVEXA_E2E_TIMEOUT raises it) stretches the deadlines here in proportion.
const slowdown = Math.max(1, Number(loadEnv('test', '.', 'LUMVEXA_').LUMVEXA_E2E_TIMEOUT ?? 60) / 60);

export default defineConfig({
  base: './',
  // The program's version, of which version.json is the one owner.
  define: { __APP_VERSION__: JSON.stringify(project.version) },
  // Under Vitest only: the browser build of Svelte and a clean document after each test.
  plugins: [svelte(), svelteTesting()],
  resolve: {
    alias: { $lib: new URL('./src/lib', import.meta.url).pathname },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'safari16',
    // One module per page keeps start-up to a single request.
    modulePreload: false,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.spec.ts'],
    testTimeout: 5000 * slowdown,
    hookTimeout: 10000 * slowdown,
  },
});
