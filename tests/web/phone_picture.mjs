// Writes the README's picture of the page on a phone: Chromium's phone
// emulation (844 x 390, landscape, touch), the game started and a match
// begun with taps on the page's own buttons, and the screen taken in the
// rally while a thumb holds Down.
//
//   node phone_picture.mjs OUT.png     (ZORVA_WEB_SITE: the built site)
import { writeFileSync } from 'node:fs';
import { withBrowser } from './chromium.mjs';
import { showsMenu } from './pixels.mjs';
import { Fingers, centre, paddleY, showsField, tap, waitShot } from './phone.mjs';
import { GamePage, sleep } from './support.mjs';

const out = process.argv[2];
if (!out) throw new Error('usage: node phone_picture.mjs OUT.png');
const viewport = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };

await withBrowser(async (browser) => {
  const g = await GamePage.open(browser, { name: 'phone-picture', viewport });
  try {
    const f = new Fingers(g);
    await g.waitState('waiting', 60);
    await f.put(1, viewport.width / 2, viewport.height / 2);
    await f.lift(1);
    await g.waitState('running', 10);
    await waitShot(g, 'menu', showsMenu, 30);
    await sleep(1200); // the buttons take no keys while they fade in
    await tap(g, 'OK');
    await waitShot(g, 'match', (s) => showsField(s) && paddleY(s) !== null, 10);
    const down = await centre(g, 'Down');
    await f.put(2, down.x, down.y);
    await waitShot(g, 'moving', (s) => paddleY(s) > 340, 5);
    writeFileSync(out, Buffer.from(await g.page.screenshot({ type: 'png' })));
    await f.lift(2);
    g.assertClean();
  } finally {
    await g.close();
  }
});
