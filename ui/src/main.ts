import { flushSync, mount } from 'svelte';
import '$lib/styles/theme.css';
import { pageReady } from '$lib/host';
import App from './App.svelte';

const target = document.getElementById('app');
if (!target) throw new Error('missing #app');
const app = mount(App, { target });
// The pages subscribe to their events as they mount, which flushSync completes.
flushSync();
pageReady();
export default app;
