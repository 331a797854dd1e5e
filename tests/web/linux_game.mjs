// The Linux build's title menu, for the page's picture to be held to: the
// native game (ZORVA_NATIVE_BUILD, else build/release) run from a copy
// under a private X server, photographed with import as the desktop tests
// do, once its menu has faded in and settled.
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { decodePng, showsMenu } from './pixels.mjs';
import { repoRoot, sleep } from './support.mjs';

export const nativeBuild = process.env.ZORVA_NATIVE_BUILD || join(repoRoot, 'build/release');

function startX() {
  return new Promise((ok, fail) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let out = '';
    x.once('error', fail);
    x.once('exit', (code) => fail(new Error(`Xvfb ended (${code})`)));
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) ok({ x, display: ':' + out.trim() });
    });
  });
}

const client = (display, args) => spawnSync(args[0], args.slice(1), { env: { ...process.env, DISPLAY: display, XAUTHORITY: '' }, timeout: 20000 });

export async function linuxTitleMenu() {
  if (!existsSync(join(nativeBuild, 'zorva'))) throw new Error(`no Linux build at ${nativeBuild} (ZORVA_NATIVE_BUILD)`);
  const dir = mkdtempSync(join(tmpdir(), 'zorva-linux-menu-'));
  // A copy: the engine finds its data beside its binary, and writes there.
  cpSync(join(nativeBuild, 'zorva'), join(dir, 'zorva'));
  cpSync(join(nativeBuild, 'Info'), join(dir, 'Info'), { recursive: true, filter: (f) => !/(Data\.txt|bootlog\.log)$/.test(f) });
  const { x, display } = await startX();
  const game = spawn(join(dir, 'zorva'), [], {
    cwd: dir,
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display, XAUTHORITY: '', HOME: join(dir, 'home'), XDG_DATA_HOME: join(dir, 'home/.local/share'), ALSOFT_DRIVERS: 'null' },
  });
  try {
    let window = '';
    for (let i = 0; i < 200 && !window; ++i) {
      window = client(display, ['xdotool', 'search', '--onlyvisible', '--name', '^ZORVA$']).stdout?.toString().trim().split('\n')[0] || '';
      if (!window) await sleep(50);
    }
    if (!window) throw new Error('no window titled ZORVA from the Linux build');
    const shot = () => {
      const r = client(display, ['import', '-window', window, 'PNG24:-']);
      if (r.status !== 0) throw new Error(`import failed: ${r.stderr}`);
      return Object.assign(decodePng(r.stdout), { png: r.stdout });
    };
    for (let i = 0; i < 150; ++i) {
      if (showsMenu(shot())) {
        await sleep(1500); // the buttons settle, as for the page
        return shot();
      }
      await sleep(100);
    }
    throw new Error('no title menu from the Linux build');
  } finally {
    game.kill('SIGTERM');
    await new Promise((r) => (game.exitCode !== null ? r() : game.once('exit', r)));
    x.kill('SIGTERM');
    await new Promise((r) => (x.exitCode !== null ? r() : x.once('exit', r)));
    rmSync(dir, { recursive: true, force: true });
  }
}
