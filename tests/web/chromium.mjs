// Debian's Chromium driven by puppeteer-core, and a static server for the
// site: shared by the page tests and the web benchmarks. It registers no
// test hooks, so any script may import it.
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.ZORVA_CHROMIUM || '/usr/bin/chromium';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.otf': 'font/otf',
  '.ttf': 'font/ttf',
  '.woff2': 'font/woff2',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
  '.txt': 'text/plain; charset=utf-8',
  '.zip': 'application/zip',
};

// The Content-Type a plain static host sends for a file of this name.
export function contentType(file) {
  const ext = extname(file).toLowerCase();
  if (types[ext]) return types[ext];
  return /(^|[/\\])LICENSE[^/\\]*$/.test(file) ? 'text/plain; charset=utf-8' : 'application/octet-stream';
}

// Chromium as root needs --no-sandbox; WebGL on software rendering needs
// SwiftShader through ANGLE. The autoplay policy stays the browser's own
// unless a caller asks otherwise (the start screen's test must see it).
export function chromiumArgs({ autoplay = false, extra = [] } = {}) {
  const args = [
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--window-size=1024,768',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  return args.concat(extra);
}

// Launches headless Chromium with a profile of its own, unless userDataDir
// is given (a caller that restarts the browser on one profile keeps it and
// removes it itself). The temporary profile is removed once the browser's
// process has ended: Chromium still writes to it after the connection has
// gone.
export async function launch({ autoplay = false, args = [], userDataDir, headless = true, ...rest } = {}) {
  if (!existsSync(chromiumPath)) throw new Error(`no Chromium at ${chromiumPath}`);
  const own = !userDataDir;
  const profile = userDataDir || mkdtempSync(join(tmpdir(), 'zorva-chromium-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: chromiumPath,
      headless,
      userDataDir: profile,
      args: chromiumArgs({ autoplay, extra: args }),
      defaultViewport: { width: 1024, height: 768 },
      protocolTimeout: 120000,
      ...rest,
    });
  } catch (e) {
    if (own) rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  if (own) {
    const proc = browser.process();
    const remove = () => rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    if (!proc || proc.exitCode !== null) remove();
    else proc.once('exit', remove);
  }
  return browser;
}

// Runs fn(browser) and closes the browser however fn ends, waiting until
// its process has gone (and its temporary profile with it).
export async function withBrowser(fn, options = {}) {
  const browser = await launch(options);
  const proc = browser.process();
  const gone = proc && proc.exitCode === null ? new Promise((r) => proc.once('exit', r)) : Promise.resolve();
  try {
    return await fn(browser);
  } finally {
    await browser.close().catch(() => {});
    if (proc && proc.exitCode === null) {
      const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await gone;
      clearTimeout(timer);
    }
    await new Promise((r) => setImmediate(r));
  }
}

// Serves the folder root, read-only, on 127.0.0.1 under the sub-folder
// prefix (as a host serves a game from some folder of its own), on a free
// port. Anything outside the prefix is a 404, so a URL that is not relative
// fails to load. Resolves to { origin, url, requests, close() }: url is the
// site's folder; requests lists every path asked for, with its status.
// files maps more paths of the host to HTML of their own (a portal page
// that embeds the game, say); types maps file name endings to the
// Content-Type sent for them instead of a plain host's (a host that sends
// the program as application/octet-stream, say).
export function serve(root, { prefix = '/games/zorva/', headers = {}, files = {}, types: ownTypes = {} } = {}) {
  const base = resolve(root);
  const requests = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const done = (status) => requests.push({ path, status });
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405).end();
      return done(405);
    }
    if (Object.hasOwn(files, path)) {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(req.method === 'HEAD' ? undefined : files[path]);
      return done(200);
    }
    if (!path.startsWith(prefix)) {
      res.writeHead(404).end();
      return done(404);
    }
    let rel = path.slice(prefix.length) || 'index.html';
    if (rel.endsWith('/')) rel += 'index.html';
    const file = normalize(join(base, rel));
    if (!(file === base || file.startsWith(base + sep)) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return done(404);
    }
    res.writeHead(200, {
      'Content-Type': Object.entries(ownTypes).find(([end]) => file.endsWith(end))?.[1] || contentType(file),
      'Content-Length': statSync(file).size,
      'Cache-Control': 'no-store',
      ...headers,
    });
    done(200);
    if (req.method === 'HEAD') return res.end();
    createReadStream(file).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      ok({
        origin,
        url: origin + prefix,
        requests,
        files,
        close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(() => r()); }),
      });
    });
  });
}

// True when Chromium can be started here; the reason when it cannot.
export function chromiumProblem() {
  if (!existsSync(chromiumPath)) return `no Chromium at ${chromiumPath}`;
  const r = spawnSync(chromiumPath, ['--version'], { encoding: 'utf8' });
  return r.status === 0 ? '' : `${chromiumPath} --version failed: ${r.stderr}`;
}
