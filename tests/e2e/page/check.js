// Drives the real program's start-up from inside its page. The test seeds the machine with the
// theme "light", waits while this page holds the window hidden, then saves "system" to let it
// show the window and "dark" to let it close it; a pass or fail colour reports the checks.
const host = window.__shellHost;
const appWindow = host.currentWindow();
const report = document.getElementById('report');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function savedTheme() {
  return (await host.invoke('setup_info')).theme;
}

async function waitForTheme(theme) {
  while ((await savedTheme()) !== theme) await sleep(100);
}

async function checks() {
  const failures = [];
  const expect = (what, actual, wanted) => {
    if (actual !== wanted) failures.push(`${what}: ${JSON.stringify(actual)}, wanted ${JSON.stringify(wanted)}`);
  };

  const info = await host.invoke('setup_info');
  expect('keys', Object.keys(info).join(','), 'mode,version,defaultDir,existing,running,sizeMb,theme');
  expect('mode', info.mode, 'install');
  expect('version', info.version, '1.2.0');
  expect('defaultDir', info.defaultDir, 'C:\\Program Files\\Molvex');
  expect('existing', info.existing, null);
  expect('running', info.running, false);
  expect('sizeMb is a number', typeof info.sizeMb, 'number');
  expect('theme', info.theme, 'light');

  const maximize = await host.invoke('plugin:window|maximize', { label: appWindow.label }).then(
    () => 'allowed',
    (error) => String(error),
  );
  if (!maximize.includes('plugin:window|maximize')) failures.push(`maximize: ${maximize}`);

  const unknown = await host.invoke('Setup_Info').then(() => 'answered', (error) => String(error));
  expect('unknown command', unknown, 'Command Setup_Info not found');

  return { info, failures };
}

const { info, failures } = await checks().catch((error) => ({ info: null, failures: [String(error)] }));
document.body.className = failures.length ? 'fail' : 'pass';
report.textContent = [JSON.stringify(info), ...failures].join('\n');

await waitForTheme('system');
await appWindow.show();
await waitForTheme('dark');
await appWindow.close();
