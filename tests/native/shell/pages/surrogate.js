// Calls whose text holds an unpaired surrogate, each given five seconds to be answered.
import { settle } from './settle.js';

const host = window.__shellHost;
const within = (promise) =>
  Promise.race([settle(promise), new Promise((resolve) => setTimeout(() => resolve('unanswered'), 5000))]);

await host.invoke('report', {
  echo: await within(host.invoke('echo', { value: 'a\udc00b' })),
  missing: await within(host.invoke('missing\ud800')),
});
await host.currentWindow().close();
