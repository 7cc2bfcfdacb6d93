// The playground page in headless Chromium: what a visitor can do to it.
// Play and Stop at any speed, a thousand renders, hundreds of nodes, every
// preset, the modulation at full depth, bad seeds, a phone's width, a shared
// link, and the download against `zthost render` of the native Module.ztp.
import { join } from 'node:path';
import { renameSync, writeFileSync } from 'node:fs';

import { Controls, defaultSettings, kControls } from '../site/krakle-engine.js';
import { readFloatWav } from './wav.mjs';

// Records every AudioContext the page makes, to count the running ones.
function recordContexts() {
    const Original = window.AudioContext;
    window.krakleContexts = [];
    window.AudioContext = class extends Original {
        constructor(...args) {
            super(...args);
            window.krakleContexts.push(this);
        }
    };
}

const toBase64 = (samples) => Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength).toString('base64');
const fromBase64 = (text) => new Float32Array(new Uint8Array(Buffer.from(text, 'base64')).buffer);

function stats(samples) {
    let peak = 0, squares = 0, zeros = 0, run = 0, longest = 0;
    for (const v of samples) {
        peak = Math.max(peak, Math.abs(v));
        squares += v * v;
        if (v === 0) { ++zeros; longest = Math.max(longest, ++run); } else run = 0;
    }
    return { peak, rms: Math.sqrt(squares / samples.length), zeros: zeros / samples.length, longest };
}

// The inputs the page's Controls give the noise for settings, as the
// page's own renders make them (the same arithmetic, here under node).
function controlInputs(settings, frames) {
    const controls = new Controls(48000, settings);
    const inputs = { gain: new Float32Array(frames), range: new Float32Array(frames), sparse: new Float32Array(frames) };
    for (let done = 0; done < frames; done += 128) {
        const count = Math.min(128, frames - done);
        controls.inputs(inputs.gain.subarray(done), inputs.range.subarray(done), inputs.sparse.subarray(done), count);
    }
    return inputs;
}

export async function pageTests({ browser, url, check, expect, difference, nativeRender, scratch, screenshot }) {
    const context = await browser.newContext({ viewport: { width: 1200, height: 900 }, acceptDownloads: true });
    await context.addInitScript(recordContexts);
    const problems = [];
    const watch = (page) => {
        page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
        page.on('response', (response) => {
            if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
        });
    };
    const open = async (address = url) => {
        const page = await context.newPage();
        watch(page);
        await page.goto(address);
        await page.waitForFunction(() => window.playground && window.playground.loaded, null, { timeout: 20000 });
        return page;
    };
    const page = await open();
    const settle = () => page.waitForFunction(() => !window.playground.busy, null, { timeout: 10000 });
    const running = () => page.evaluate(() => window.krakleContexts.filter((c) => c.state === 'running').length);
    const set = async (values) => {
        for (const [id, value] of Object.entries(values)) await page.locator(`#${id}`).fill(String(value));
    };
    // The page's render of its current settings (post: as heard, after Level and the limit).
    const render = async (where, frames, post = false) => fromBase64(await where.evaluate(async ({ frames, post }) => {
        const samples = await window.playground.render(frames, post);
        let text = '';
        const bytes = new Uint8Array(samples.buffer);
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
    }, { frames, post }));
    const quanta = () => page.evaluate(async () => (await window.playground.report())?.quanta ?? 0);

    try {
        await check('the page lists the presets of formats/presets/presets.json', async () => {
            const ids = await page.evaluate(() => [...document.querySelectorAll('#presets button')].map((b) => b.dataset.preset));
            const listed = (await (await fetch(`${url}presets.json`)).json()).presets.map((p) => p.id);
            expect(JSON.stringify(ids) === JSON.stringify(listed), `buttons ${ids}, the list ${listed}`);
        });

        await check('the page plays: Play starts the worklet, the sliders reach it after their ramp, the plots draw', async () => {
            await page.click('#play');
            await settle();
            const until = Date.now() + 15000;
            while (await quanta() <= 50) {
                expect(Date.now() < until, 'the worklet did not start rendering');
                await page.waitForTimeout(50);
            }
            for (const [id, value] of [['gain', '0.83'], ['range', '0.27'], ['sparse', '1.21']]) {
                await page.locator(`#${id}`).fill(value);
                const shown = await page.locator(`#${id}-value`).textContent();
                expect(shown.includes(value), `#${id}-value shows "${shown}" for ${value}`);
            }
            await page.waitForTimeout(300);
            const report = await page.evaluate(() => window.playground.report());
            const f = Math.fround;
            expect(report.gain === f(0.83) && report.range === f(0.27) && report.sparse === f(1.21),
                `the worklet received ${JSON.stringify(report)}`);
            await page.waitForTimeout(1200);
            const drawn = await page.evaluate(() => window.playground.inkedPixels());
            expect(drawn.waveform > 500 && drawn.histogram > 500 && drawn.spectrum > 500,
                `a plot is blank: ${JSON.stringify(drawn)}`);
        });

        await check('the modulation reaches the worklet within the sliders\' ranges, and the plots say it is on', async () => {
            await set({ sparse: 0.3, lfoDepth: 0.75, lfoRate: 8, envDepth: 1, envRate: 5 });
            const seen = await page.evaluate(async () => {
                const values = [];
                for (let i = 0; i < 15; ++i) {
                    await new Promise((r) => setTimeout(r, 30));
                    const { gain, sparse } = await window.playground.report();
                    values.push([gain, sparse]);
                }
                return values;
            });
            const sparse = seen.map(([, s]) => s);
            const gain = seen.map(([g]) => g);
            expect(Math.max(...sparse) - Math.min(...sparse) > 0.2, `Sparse hardly moved: ${sparse}`);
            expect(Math.min(...sparse) >= Math.fround(kControls.sparse.min) && Math.max(...sparse) <= 1.5,
                `Sparse left its range: ${sparse}`);
            expect(Math.min(...gain) >= 0 && Math.max(...gain) <= Math.fround(0.83), `Gain left its range: ${gain}`);
            const note = await page.locator('#plot-note').textContent();
            expect(/Modulation on/.test(note), `the plots' note says "${note}"`);
            await set({ lfoDepth: 0, envDepth: 0 });
            expect(/No modulation/.test(await page.locator('#plot-note').textContent()), 'the note stayed on');
        });

        await check('the LFO at full depth never mutes and keeps Sparse and Gain within their ranges', async () => {
            const table = [[0.5, 0.25, 0.3], [0.5, 0.5, 0.01], [1, 0.05, 0.05], [0.3, 1, 1.5], [1, 1, 0.75]];
            for (const [gain, range, sparse] of table) {
                const s = { ...defaultSettings(), gain, range, sparse, lfoDepth: 0.75, lfoRate: 2, envDepth: 1, envRate: 4 };
                const inputs = controlInputs(s, 96000);
                const low = Math.min(...inputs.sparse), high = Math.max(...inputs.sparse);
                expect(low >= Math.fround(kControls.sparse.min) && high <= 1.5, `${gain} ${range} ${sparse}: Sparse ${low} to ${high}`);
                expect(Math.min(...inputs.gain) >= 0 && Math.max(...inputs.gain) <= Math.fround(gain), 'Gain out of range');
                await set({ gain, range, sparse, lfoDepth: 0.75, lfoRate: 2, envDepth: 0 });
                const { zeros, longest } = stats(await render(page, 96000));
                expect(longest <= 48 && zeros < 0.15,
                    `Gain ${gain}, Range ${range}, Sparse ${sparse}: ${(zeros * 100).toFixed(2)}% zeros, ${longest} in a row`);
            }
            await set({ lfoDepth: 0 });
        });

        await check('every preset is audible and within full scale with the limit on, rendered and played live', async () => {
            const presets = await page.evaluate(() => window.playground.presets);
            for (const preset of presets) {
                await set({ lfoRate: 7, envDepth: 0.9, level: 12 });
                await page.click(`button[data-preset="${preset.id}"]`);
                const s = await page.evaluate(() => window.playground.settings());
                const modulation = { lfoRate: 0.5, lfoDepth: 0, envRate: 3, envDepth: 0, ...preset.playground };
                for (const name of ['gain', 'range', 'sparse', 'level', 'lfoRate', 'lfoDepth', 'envRate', 'envDepth']) {
                    const want = preset[name] ?? modulation[name];
                    expect(s[name] === want, `${preset.id} left ${name} at ${s[name]}, not ${want}`);
                }
                expect(s.limit, `${preset.id} left the limit off`);
                const { peak, rms } = stats(await render(page, 48000, true));
                expect(peak <= 1 && peak > 0.03 && rms > 3e-4, `${preset.id}: peak ${peak}, RMS ${rms}`);
                await page.evaluate(() => window.playground.meter());
                await page.waitForTimeout(350);
                const live = await page.evaluate(() => window.playground.meter());
                expect(live.peak > 0.01 && live.peak <= 1, `${preset.id} live: peak ${live.peak}`);
            }
        });

        await check('the loudest settings stay within full scale, with the clip light on', async () => {
            await page.locator('#limit').check();
            await set({ gain: 1, range: 1, sparse: 1.38, level: 12, lfoDepth: 0, envDepth: 0 });
            await page.evaluate(() => window.playground.meter());
            await page.waitForTimeout(600);
            const live = await page.evaluate(() => window.playground.meter());
            const lit = await page.locator('#clip').evaluate((e) => e.classList.contains('lit'));
            expect(live.peak <= 1 && live.peak > 0.9 && live.clipped && lit, `live ${JSON.stringify(live)}, light ${lit}`);
            const { peak } = stats(await render(page, 48000, true));
            expect(peak === 1, `rendered as heard, peak ${peak}`);
            await page.locator('#limit').uncheck();
            expect(stats(await render(page, 48000, true)).peak > 1, 'with the limit off the samples did not pass 1');
            await page.locator('#limit').check();
            await page.click('button[data-preset="white"]');
        });

        await check('Play and Stop in any order and at any speed leave the one graph the button shows', async () => {
            const consistent = async (when) => {
                await settle();
                const state = await page.evaluate(() => ({ playing: window.playground.playing, wanted: window.playground.wanted,
                    button: document.getElementById('play').textContent, made: window.krakleContexts.length }));
                const count = await running();
                expect(state.playing === state.wanted && state.button === (state.wanted ? 'Stop' : 'Play') &&
                    count === (state.playing ? 1 : 0) && state.made <= 1, `${when}: ${JSON.stringify(state)}, ${count} running`);
                return state;
            };
            if ((await consistent('before')).playing) await page.click('#play');
            await page.dblclick('#play');
            if ((await consistent('after a double click on Play')).playing) await page.click('#play');
            await consistent('after Stop');
            expect(await running() === 0, 'a context runs after Stop');
            let random = 12345;
            const next = () => (random = (Math.imul(random, 1103515245) + 12345) >>> 0) / 4294967296;
            const actions = ['#play', '#play', '#play', 'button[data-preset="rain"]', 'button[data-preset="crackle"]'];
            for (let i = 0; i < 30; ++i) {
                const pick = Math.floor(next() * (actions.length + 1));
                if (pick === actions.length) await page.locator('#seed').fill(String(1 + Math.floor(next() * 99)));
                else await page.click(actions[pick]);
                await page.waitForTimeout(Math.floor(next() * 30));
            }
            const state = await consistent('after 30 random clicks');
            if (state.playing) {
                const before = await quanta();
                await page.waitForTimeout(200);
                expect(await quanta() > before, 'the button shows Stop but nothing plays');
                await page.click('#play');
            }
            await consistent('after the last Stop');
            const frozen = await quanta();
            await page.waitForTimeout(200);
            expect(await quanta() === frozen, 'the worklet still renders after Stop');
            await page.locator('#seed').fill('1');
        });

        await check('1,000 renders in one visit all succeed, and Play still works after them', async () => {
            const result = await page.evaluate(async () => {
                let good = 0, first = null;
                for (let i = 0; i < 1000; ++i) {
                    try {
                        const samples = await window.playground.render(2400);
                        if (samples.length === 2400 && samples.some((v) => v !== 0)) ++good;
                        else first ??= `render ${i}: ${samples.length} samples, silent or short`;
                    } catch (error) {
                        first ??= `render ${i}: ${error.message}`;
                    }
                }
                return { good, first };
            });
            expect(result.good === 1000, `${result.good} of 1000 renders; ${result.first}`);
            for (let i = 0; i < 3; ++i) {
                const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
                expect((await download.path()) !== null, 'a download failed');
            }
            await page.click('#play');
            await settle();
            const before = await quanta();
            await page.waitForTimeout(200);
            expect(await quanta() > before, 'Play does not play after the renders');
            await page.click('#play');
            await settle();
        });

        await check('256 Krakle nodes in one audio context all play; past the voices the page says so', async () => {
            const result = await page.evaluate(async () => {
                const render = await import(new URL('krakle-render.js', location.href).href);
                const module = await render.loadModule('plain');
                const one = new OfflineAudioContext({ numberOfChannels: 1, length: 4096, sampleRate: 48000 });
                const nodes = [];
                for (let i = 0; i < 256; ++i) nodes.push(render.makeNode(one, module, i + 1, { gain: 0.01, range: 1, sparse: 0.1 }));
                const made = await Promise.allSettled(nodes);
                const failed = made.filter((m) => m.status === 'rejected').map((m) => m.reason.message);
                for (const m of made) if (m.status === 'fulfilled') m.value.node.connect(one.destination);
                const rms = (samples) => Math.sqrt(samples.reduce((sum, v) => sum + v * v, 0) / samples.length);
                const sum = rms((await one.startRendering()).getChannelData(0));
                const alone = rms((await render.renderOffline({ flavour: 'plain', frames: 4096,
                    inputs: { gain: 0.01, range: 1, sparse: 0.1 } })).samples);
                // One context past its voices.
                const full = new OfflineAudioContext({ numberOfChannels: 1, length: 128, sampleRate: 48000 });
                let refusal = null;
                for (let i = 0; i < 1100 && !refusal; ++i) {
                    try {
                        await render.makeNode(full, module, 1);
                    } catch (error) {
                        refusal = `${i}: ${error.message}`;
                    }
                }
                return { failed, ratio: sum / alone, refusal };
            });
            expect(result.failed.length === 0, `${result.failed.length} nodes failed: ${result.failed[0]}`);
            // 256 independent noises sum to about 16 times the RMS of one.
            expect(result.ratio > 13 && result.ratio < 19, `the sum's RMS is ${result.ratio} times one node's`);
            expect(result.refusal && /1023: .*all 1023 voices of this audio context are in use/.test(result.refusal),
                `past the voices: ${result.refusal}`);
        });

        await check('a bad seed is refused visibly and not used; a valid one is taken', async () => {
            await page.locator('#seed').fill('5');
            for (const bad of ['-5', '0', '2.7', '1e9', 'abc', '2147483648', '', ' 7 7']) {
                await page.locator('#seed').fill(bad);
                const state = await page.evaluate(() => ({
                    seed: window.playground.settings().seed,
                    error: document.getElementById('seed-error').hidden ? null : document.getElementById('seed-error').textContent,
                    invalid: document.getElementById('seed').getAttribute('aria-invalid'),
                    download: document.getElementById('download').disabled,
                    link: document.getElementById('share').hasAttribute('href'),
                }));
                expect(state.seed === 5 && state.error && state.error.includes('Refused') && state.invalid === 'true' &&
                    state.download && !state.link, `"${bad}": ${JSON.stringify(state)}`);
            }
            await page.locator('#seed').fill('2147483647');
            const taken = await page.evaluate(() => ({ seed: window.playground.settings().seed,
                hidden: document.getElementById('seed-error').hidden, download: document.getElementById('download').disabled,
                link: document.getElementById('share').getAttribute('href') }));
            expect(taken.seed === 2147483647 && taken.hidden && !taken.download && /#seed=2147483647&/.test(taken.link),
                JSON.stringify(taken));
            await page.locator('#seed').fill('1');
        });

        await check('the download is the noise before Level, bit for bit zthost\'s, and its name says what it holds', async () => {
            const cases = [
                { values: { gain: 0.5, range: 0.5, sparse: 0.4, level: -12, lfoDepth: 0, envDepth: 0 },
                    name: 'krakle-seed1-gain0.5-range0.5-sparse0.4-unmodulated.wav' },
                { values: { gain: 0.7, range: 0.9, sparse: 0.9, level: 6, lfoRate: 1.5, lfoDepth: 0.3, envRate: 4, envDepth: 0.5 },
                    name: 'krakle-seed1-gain0.7-range0.9-sparse0.9-modulated-lfo1.5Hz-depth0.3-env4Hz-depth0.5.wav' },
            ];
            for (const [index, { values, name }] of cases.entries()) {
                await set(values);
                const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
                expect(download.suggestedFilename() === name, `named ${download.suggestedFilename()}, not ${name}`);
                const path = join(scratch, `download-${index}.wav`);
                await download.saveAs(path);
                const { samples, rate } = readFloatWav(path);
                const s = await page.evaluate(() => window.playground.settings());
                const inputs = controlInputs(s, 5 * 48000);
                const held = values.lfoDepth === 0 && values.envDepth === 0;
                const want = nativeRender({ frames: 5 * 48000, gain: held ? s.gain : inputs.gain, range: s.range,
                    sparse: held ? s.sparse : inputs.sparse }, `download-${index}`);
                const problem = difference(samples, want);
                expect(rate === 48000 && problem === null, `${name}: ${problem}`);
            }
            await set({ lfoDepth: 0, envDepth: 0 });
        });

        await check('what the page plays is what it renders: the worklet\'s two outputs, bit for bit, modulated', async () => {
            const s = { ...defaultSettings(), seed: 321, gain: 0.9, range: 0.7, sparse: 1.3, level: 9, lfoRate: 3,
                lfoDepth: 0.5, envRate: 5, envDepth: 0.7 };
            const result = await page.evaluate(async (s) => {
                const render = await import(new URL('krakle-render.js', location.href).href);
                const flavour = window.playground.flavour;
                const module = await render.loadModule(flavour);
                const frames = 24000;
                const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: 48000 });
                const { node } = await render.makeNode(context, module, s.seed, {},
                    { flavour, mode: 'playground', settings: s, playing: true });
                const merger = new ChannelMergerNode(context, { numberOfInputs: 2 });
                node.connect(merger, 0, 0);
                node.connect(merger, 1, 1);
                merger.connect(context.destination);
                const played = await context.startRendering();
                const same = (a, b) => {
                    const x = new Uint32Array(a.buffer), y = new Uint32Array(b.buffer);
                    for (let i = 0; i < x.length; ++i) if (x[i] !== y[i]) return `sample ${i}: ${a[i]}, rendered ${b[i]}`;
                    return null;
                };
                const noise = await render.renderSettings({ flavour, settings: s, frames });
                const heard = await render.renderSettings({ flavour, settings: s, frames, post: true });
                let peak = 0;
                for (const v of played.getChannelData(0)) peak = Math.max(peak, Math.abs(v));
                return { sound: same(played.getChannelData(0).slice(), heard), noise: same(played.getChannelData(1).slice(), noise), peak };
            }, s);
            expect(result.sound === null && result.noise === null && result.peak === 1,
                `the sound: ${result.sound}; the noise: ${result.noise}; peak ${result.peak}`);
        });

        await check('a shared link opens the page with its settings and renders the same samples; it never turns the limit off', async () => {
            await page.locator('#seed').fill('4242');
            await set({ gain: 0.61, range: 0.73, sparse: 1.05, level: -9.5, lfoRate: 2.5, lfoDepth: 0.2, envRate: 6, envDepth: 0.4 });
            const href = await page.locator('#share').getAttribute('href');
            const want = await page.evaluate(() => window.playground.settings());
            const shared = await open(href);
            const got = await shared.evaluate(() => window.playground.settings());
            expect(JSON.stringify(got) === JSON.stringify(want), `${href}\n opens ${JSON.stringify(got)}\n not ${JSON.stringify(want)}`);
            for (const post of [false, true]) {
                const problem = difference(await render(shared, 48000, post), await render(page, 48000, post));
                expect(problem === null, `${post ? 'as heard' : 'the noise'}: ${problem}`);
            }
            await shared.close();
            // No link turns the limit off.
            const loud = await open(`${url}#gain=1&range=1&sparse=1.38&level=12&limit=0`);
            expect(await loud.evaluate(() => window.playground.settings().limit), 'a link turned the limit off');
            await loud.close();
            const bad = await open(`${url}#seed=0&sparse=9&gain=0.25`);
            const state = await bad.evaluate(() => ({ s: window.playground.settings(), status: document.getElementById('status').textContent,
                seedError: !document.getElementById('seed-error').hidden }));
            expect(state.s.gain === 0.25 && state.s.sparse === kControls.sparse.value && state.s.seed === 1 && state.seedError &&
                /sparse=9/.test(state.status) && /seed=0/.test(state.status), JSON.stringify(state));
            await bad.close();
            await page.locator('#limit').check();
            await page.locator('#seed').fill('1');
        });

        await check('a phone\'s width (390 and 360 px) scrolls only down, with readable labels; a wide screen centres it', async () => {
            for (const [width, height] of [[390, 844], [360, 740]]) {
                const phone = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 2 });
                watch(phone);
                await phone.goto(url);
                await phone.waitForFunction(() => window.playground && window.playground.loaded, null, { timeout: 20000 });
                const layout = await phone.evaluate(() => {
                    const small = [];
                    for (const e of document.querySelectorAll('label, output, p, button, h1, h2, h3, span, a')) {
                        if (e.offsetParent && parseFloat(getComputedStyle(e).fontSize) < 12) small.push(e.id || e.tagName);
                    }
                    const canvases = [...document.querySelectorAll('canvas')].map((c) => c.width / c.clientWidth);
                    return { scroll: document.documentElement.scrollWidth, inner: innerWidth, small, canvases };
                });
                expect(layout.scroll <= layout.inner, `${width} px: the page is ${layout.scroll} px wide`);
                expect(layout.small.length === 0, `${width} px: small text in ${layout.small}`);
                expect(layout.canvases.every((r) => Math.abs(r - 2) < 0.05), `plots not drawn at the screen's size: ${layout.canvases}`);
                if (width === 390) {
                    const png = await phone.screenshot({ fullPage: true });
                    const path = screenshot.replace(/\.png$/, '-phone.png');
                    writeFileSync(`${path}.new`, png);
                    renameSync(`${path}.new`, path);
                }
                await phone.close();
            }
            const wide = await browser.newPage({ viewport: { width: 1800, height: 1000 } });
            await wide.goto(url);
            const margins = await wide.evaluate(() => {
                const box = document.querySelector('main').getBoundingClientRect();
                return [box.left, innerWidth - box.right];
            });
            expect(margins[0] > 100 && Math.abs(margins[0] - margins[1]) < 20, `main's margins ${margins}`);
            await wide.close();
        });

        await check(`a screenshot of the playing page, not blank: ${screenshot}`, async () => {
            await page.click('button[data-preset="crackle"]');
            if (!(await page.evaluate(() => window.playground.wanted))) await page.click('#play');
            await settle();
            await page.waitForTimeout(1500);
            const png = await page.screenshot({ fullPage: true });
            writeFileSync(`${screenshot}.new`, png);
            renameSync(`${screenshot}.new`, screenshot);
            const drawn = await page.evaluate(() => window.playground.inkedPixels());
            expect(drawn.waveform > 500 && drawn.histogram > 500 && drawn.spectrum > 500, `a plot is blank: ${JSON.stringify(drawn)}`);
            await page.click('#play');
            await settle();
        });

        await check('no script errors and no failed requests (the favicon included)', () => {
            expect(problems.length === 0, problems.join('\n'));
        });
    } finally {
        await context.close();
    }
}
