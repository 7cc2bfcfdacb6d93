// The playground page: the controls, the one live graph (a Krakle worklet
// node in playground mode, an analyser for the plots), the meter, the
// presets from the list every format uses, the plots, the download and the
// link to share. window.playground is what the browser tests use.
import { controlValue, kControlNames, kControls, kSeedMax, parseSeed } from './krakle-engine.js';
import { loadModule, makeNode, renderSettings, wavFile } from './krakle-render.js';
import { drawHistogram, drawSpectrum, drawWaveform, idealLaw } from './plots.js';

const $ = (id) => document.getElementById(id);
const kRate = 48000;

let flavour = 'plain';
let module = null;
let presets = [];
let seed = 1;        // the seed in use: the last valid one typed
let seedValid = true; // whether the seed field holds it
let engineStatus = '';  // which module plays, for the status line

// ---- the settings -----------------------------------------------------------
function settings() {
    const s = { seed, limit: $('limit').checked };
    for (const name of kControlNames) s[name] = Number($(name).value);
    return s;
}

const digits = (name) => Math.max(0, -Math.floor(Math.log10(kControls[name].step)));
const shown = (name, v) => `${v.toFixed(digits(name))}${kControls[name].unit ? ` ${kControls[name].unit}` : ''}`;

function showValues() {
    for (const name of kControlNames) $(`${name}-value`).textContent = shown(name, Number($(name).value));
    const s = settings();
    if (seedValid) $('share').href = shareLink(s); else $('share').removeAttribute('href');
    const note = modulationNote(s);
    $('plot-note').textContent = note ? `Modulation on: ${note}.` : 'No modulation: the settings are held.';
}

function modulationNote(s) {
    const parts = [];
    if (s.lfoDepth > 0) parts.push(`LFO on Sparse ${s.lfoRate} Hz, depth ${s.lfoDepth}`);
    if (s.envDepth > 0) parts.push(`envelope on Gain ${s.envRate} Hz, depth ${s.envDepth}`);
    return parts.join('; ');
}

// The controls changed (a slider, a preset, a link): the sound follows, smoothed.
function settingsChanged() {
    showValues();
    if (graph) graph.node.port.postMessage({ type: 'settings', settings: settings() });
    histogram.fill(0);
    if (!playing) drawPlots();
}

function setControls(values) {
    for (const [name, v] of Object.entries(values)) $(name).value = String(v);
}

// A preset sets every control it owns: Gain, Range, Sparse, Level, the
// limit (on), and the modulation (the page's defaults where it gives none).
function applyPreset(preset) {
    const modulation = preset.playground || {};
    const values = { gain: preset.gain, range: preset.range, sparse: preset.sparse, level: preset.level };
    for (const name of ['lfoRate', 'lfoDepth', 'envRate', 'envDepth']) {
        values[name] = controlValue(name, modulation[name]) ?? kControls[name].value;
    }
    setControls(values);
    $('limit').checked = true;
    for (const button of document.querySelectorAll('#presets button')) {
        button.setAttribute('aria-pressed', String(button.dataset.preset === preset.id));
    }
    $('preset-comment').textContent = preset.comment;
    settingsChanged();
}

function clearPreset() {
    for (const button of document.querySelectorAll('#presets button')) button.setAttribute('aria-pressed', 'false');
    $('preset-comment').textContent = '';
}

// ---- the seed ---------------------------------------------------------------
function seedTyped() {
    const text = $('seed').value;
    const parsed = parseSeed(text);
    seedValid = parsed !== null;
    $('seed').setAttribute('aria-invalid', String(!seedValid));
    $('seed-error').hidden = seedValid;
    if (!seedValid) {
        $('seed-error').textContent = `Refused: "${text}" is not a whole number from 1 to ${kSeedMax}. ` +
            `Still playing seed ${seed}; download and link wait for a valid seed.`;
    } else if (parsed !== seed) {
        seed = parsed;
        if (graph) graph.node.port.postMessage({ type: 'seed', seed });
        histogram.fill(0);
    }
    $('download').disabled = !seedValid || !module;
    showValues();
}

// ---- the link to share --------------------------------------------------------
function shareLink(s) {
    const params = new URLSearchParams();
    params.set('seed', String(s.seed));
    for (const name of kControlNames) params.set(name, String(s[name]));
    return `${location.origin}${location.pathname}#${params}`;
}

// Takes the settings a link holds; what is out of range or not a number is
// refused and named in the status line. The limit is not among them: a page
// opened from a link plays with the limit on, whatever the link says, so
// that no link can make the page louder than full scale.
function applyLink(hash) {
    const params = new URLSearchParams(hash.replace(/^#/, ''));
    if ([...params.keys()].length === 0) return;
    const refused = [];
    const values = {};
    for (const name of kControlNames) {
        if (!params.has(name)) continue;
        const v = controlValue(name, params.get(name));
        if (v === null) refused.push(`${name}=${params.get(name)}`); else values[name] = v;
    }
    setControls(values);
    if (params.has('seed')) {
        $('seed').value = params.get('seed');
        seedTyped();
        if (!seedValid) refused.push(`seed=${params.get('seed')}`);
    }
    clearPreset();
    settingsChanged();
    $('status').textContent = `${engineStatus}. ` + (refused.length ? `The link's ${refused.join(', ')} refused ` +
        '(out of range); the rest taken.' : 'Settings from the link.');
}

// ---- the one live graph ---------------------------------------------------------
// Made at the first Play and kept for the visit; Stop fades out and suspends
// its context, Play restarts the seed and fades in. Clicks set what is wanted;
// one loop brings the graph there, one step at a time, so any order and
// speed of clicks ends with the graph the button shows.
let graph = null; // { context, node, analyser }
let wanted = false;
let playing = false;
let busy = false;

async function makeGraph() {
    const context = new AudioContext({ sampleRate: kRate, latencyHint: 'interactive' });
    try {
        const { node } = await makeNode(context, module, seed, {}, { flavour, mode: 'playground', settings: settings() });
        const analyser = new AnalyserNode(context, { fftSize: 4096, smoothingTimeConstant: 0.85 });
        node.connect(context.destination, 0);
        node.connect(analyser, 1);
        const waiting = [];
        node.port.onmessage = (event) => {
            if (event.data.type === 'report') waiting.shift()?.(event.data);
        };
        const report = (meter = false) => new Promise((resolve) => {
            waiting.push(resolve);
            node.port.postMessage({ type: 'report', meter });
        });
        return { context, node, analyser, report };
    } catch (error) {
        await context.close();
        throw error;
    }
}

async function startPlaying() {
    if (!graph) graph = await makeGraph();
    graph.node.port.postMessage({ type: 'settings', settings: settings() });
    graph.node.port.postMessage({ type: 'play' });
    await graph.context.resume();
    histogram.fill(0);
    meterPoll = setInterval(readMeter, 60);
    if (!animating) {
        animating = true;
        requestAnimationFrame(frame);
    }
}

async function stopPlaying() {
    clearInterval(meterPoll);
    graph.node.port.postMessage({ type: 'stop' });
    const until = performance.now() + 300;
    while (performance.now() < until && !(await graph.report()).faded) {
        await new Promise((resolve) => setTimeout(resolve, 5));
    }
    await graph.context.suspend();
    showMeter({ peak: 0, clipped: false });
}

async function reconcile() {
    if (busy) return;
    busy = true;
    try {
        while (playing !== wanted) {
            if (wanted) await startPlaying(); else await stopPlaying();
            playing = !playing;
        }
    } catch (error) {
        wanted = false;
        playing = false;
        if (graph) await graph.context.suspend().catch(() => {});
        $('status').textContent = `could not play: ${error.message}`;
    } finally {
        busy = false;
        showTransport();
    }
}

function showTransport() {
    $('play').textContent = wanted ? 'Stop' : 'Play';
    $('play').setAttribute('aria-pressed', String(wanted));
}

function togglePlay() {
    wanted = !wanted;
    showTransport();
    reconcile();
}

// ---- the meter -------------------------------------------------------------------
let meterPoll = 0;
let clipUntil = 0;
let loudest = 0;       // the largest peak since the tests last asked
let clippedSince = false;

async function readMeter() {
    if (!graph || !playing) return;
    const { meter } = await graph.report(true);
    if (meter) showMeter(meter);
}

function showMeter({ peak, clipped }) {
    loudest = Math.max(loudest, peak);
    clippedSince ||= clipped;
    const db = peak > 0 ? 20 * Math.log10(peak) : -Infinity;
    $('meter-fill').style.width = `${Math.max(0, Math.min(1, (db + 60) / 60)) * 100}%`;
    $('meter-value').textContent = Number.isFinite(db) ? `${db.toFixed(1)} dB` : '-∞ dB';
    const now = performance.now();
    if (clipped) clipUntil = now + 1000;
    const lit = now < clipUntil;
    $('clip').classList.toggle('lit', lit);
    $('clip').setAttribute('aria-label', lit ? 'clipping: the limit is cutting samples' : 'no clipping');
}

// ---- the plots ---------------------------------------------------------------------
const kBins = 101;
const histogram = new Float64Array(kBins);
const wave = new Float32Array(2048);
let spectrum = new Float32Array(2048).fill(-Infinity);

function drawPlots() {
    const s = settings();
    const note = modulationNote(s);
    const bound = Math.max(s.range, 1e-3) * 1.1;
    drawWaveform($('waveform'), wave, note ? `modulated: ${note}` : '');
    drawHistogram($('histogram'), histogram, bound, note || !playing ? null : idealLaw(s),
        note ? 'modulated: no ideal law' : '');
    drawSpectrum($('spectrum'), spectrum, kRate, note ? 'modulated' : '');
}

let animating = false;
function frame() {
    if (!playing && !wanted) {
        animating = false;
        return;
    }
    if (graph && playing) {
        graph.analyser.getFloatTimeDomainData(wave);
        if (spectrum.length !== graph.analyser.frequencyBinCount) spectrum = new Float32Array(graph.analyser.frequencyBinCount);
        graph.analyser.getFloatFrequencyData(spectrum);
        const bound = Math.max(settings().range, 1e-3) * 1.1;
        for (let b = 0; b < kBins; ++b) histogram[b] *= 0.97;
        for (const v of wave) {
            const b = Math.floor(((v + bound) / (2 * bound)) * kBins);
            histogram[Math.max(0, Math.min(kBins - 1, b))] += 1;
        }
        drawPlots();
    }
    requestAnimationFrame(frame);
}

// ---- render and download ---------------------------------------------------------
// The current settings rendered as the download renders them (post: after
// Level and the limit, as heard).
function render(frames, post = false, s = settings()) {
    return renderSettings({ flavour, settings: s, frames, rate: kRate, post });
}

function fileName(s) {
    const modulation = [];
    if (s.lfoDepth > 0) modulation.push(`lfo${s.lfoRate}Hz-depth${s.lfoDepth}`);
    if (s.envDepth > 0) modulation.push(`env${s.envRate}Hz-depth${s.envDepth}`);
    return `krakle-seed${s.seed}-gain${s.gain}-range${s.range}-sparse${s.sparse}-` +
        `${modulation.length ? `modulated-${modulation.join('-')}` : 'unmodulated'}.wav`;
}

async function download() {
    if (!seedValid) return;
    const s = settings();
    $('download').disabled = true;
    try {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(wavFile(await render(5 * kRate, false, s), kRate));
        link.download = fileName(s);
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    } catch (error) {
        $('status').textContent = `could not render: ${error.message}`;
    } finally {
        $('download').disabled = !seedValid;
    }
}

// Canvas pixels that are not the paper colour, for the tests.
function inked(canvas) {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] < 250 || data[i + 1] < 250 || data[i + 2] < 250) ++count;
    return count;
}

window.playground = {
    loaded: false,
    get playing() { return playing; },
    get wanted() { return wanted; },
    get busy() { return busy; },
    get flavour() { return flavour; },
    get presets() { return presets; },
    settings,
    fileName,
    render,
    quanta: async () => (graph && playing ? (await graph.report()).quanta : 0),
    report: () => (graph ? graph.report() : Promise.resolve(null)),
    // The loudest peak the meter showed and whether it showed clipping, since the last call.
    meter: () => {
        const reading = { peak: loudest, clipped: clippedSince };
        loudest = 0;
        clippedSince = false;
        return reading;
    },
    inkedPixels: () => ({ waveform: inked($('waveform')), histogram: inked($('histogram')),
        spectrum: inked($('spectrum')) }),
};

async function load() {
    for (const name of kControlNames) {
        const input = $(name);
        const c = kControls[name];
        Object.assign(input, { min: String(c.min), max: String(c.max), step: String(c.step) });
        input.value = String(c.value);
        input.addEventListener('input', () => { clearPreset(); settingsChanged(); });
    }
    $('limit').addEventListener('change', () => { clearPreset(); settingsChanged(); });
    $('seed').addEventListener('input', seedTyped);
    $('play').addEventListener('click', togglePlay);
    $('download').addEventListener('click', download);
    $('copy-link').addEventListener('click', async () => {
        if (!seedValid) {
            $('status').textContent = `${engineStatus}. No link while the seed is refused.`;
            return;
        }
        try {
            await navigator.clipboard.writeText($('share').href);
            $('status').textContent = 'Link copied.';
        } catch {
            $('status').textContent = 'Could not copy: use the link itself (right click or long press).';
        }
    });
    window.addEventListener('resize', () => { if (!playing) drawPlots(); });
    window.addEventListener('hashchange', () => applyLink(location.hash));

    presets = (await (await fetch('presets.json')).json()).presets;
    for (const preset of presets) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = preset.label;
        button.title = preset.comment;
        button.dataset.preset = preset.id;
        button.setAttribute('aria-pressed', 'false');
        button.addEventListener('click', () => applyPreset(preset));
        $('presets').append(button);
    }
    // SIMD where the browser validates it, else the plain module.
    try {
        module = await loadModule('simd');
        flavour = 'simd';
    } catch {
        module = await loadModule('plain');
        flavour = 'plain';
    }
    engineStatus = `WebAssembly ${flavour === 'simd' ? 'SIMD' : '(plain)'}, 48 kHz`;
    $('status').textContent = engineStatus;
    showValues();
    applyLink(location.hash);
    drawPlots();
    $('play').disabled = false;
    $('download').disabled = !seedValid;
    window.playground.loaded = true;
}

load().catch((error) => { $('status').textContent = `could not load: ${error.message}`; });
