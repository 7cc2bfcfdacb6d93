// The playground page: the controls, the live graph (the Krakle worklet, its
// modulation, a level control, an analyser for the plots), the plots, the
// presets and the download. window.playground is what the browser tests use.
import { loadModule, makeNode, renderOffline, wavFile } from './krakle-render.js';

const $ = (id) => document.getElementById(id);
const kRate = 48000;

// The named starting points: the three controls, and the modulation.
const presets = {
    white: { gain: 0.5, range: 1, sparse: 0, lfoDepth: 0, envDepth: 0 },
    hiss: { gain: 0.12, range: 0.5, sparse: 0.25, lfoDepth: 0, envDepth: 0 },
    rain: { gain: 0.45, range: 1, sparse: 0.85, lfoRate: 0.3, lfoDepth: 0.15, envDepth: 0 },
    crackle: { gain: 0.8, range: 1, sparse: 1.2, lfoDepth: 0, envDepth: 0 },
    clicks: { gain: 1, range: 1, sparse: 1.45, lfoDepth: 0, envRate: 2, envDepth: 0.6 },
};

const controls = ['gain', 'range', 'sparse', 'level', 'lfo-rate', 'lfo-depth', 'env-rate', 'env-depth'];
const value = (id) => Number($(id).value);
function settings() {
    return {
        gain: value('gain'), range: value('range'), sparse: value('sparse'),
        lfoRate: value('lfo-rate'), lfoDepth: value('lfo-depth'),
        envRate: value('env-rate'), envDepth: value('env-depth'),
        seed: Math.min(16777216, Math.max(1, Math.floor(value('seed')) || 1)),
    };
}

// The modulation around a Krakle node: a sine LFO added to Sparse, and a
// repeating decay (a sawtooth shaped into e^(-6 t) over each period) on
// Gain, which then goes between Gain (1 - depth) and Gain. With a depth of
// 0 a parameter receives exactly its slider's value. Returns update(s).
function modulate(context, node, s) {
    const lfo = new OscillatorNode(context, { type: 'sine', frequency: s.lfoRate });
    const lfoDepth = new GainNode(context, { gain: s.lfoDepth });
    lfo.connect(lfoDepth).connect(node.parameters.get('sparse'));
    const envelope = new OscillatorNode(context, { type: 'sawtooth', frequency: s.envRate });
    const curve = new Float32Array(1025);
    for (let i = 0; i < curve.length; ++i) curve[i] = Math.exp(-6 * (i / (curve.length - 1)));
    const shape = new WaveShaperNode(context, { curve });
    const envDepth = new GainNode(context, { gain: 0 });
    envelope.connect(shape).connect(envDepth).connect(node.parameters.get('gain'));
    lfo.start(0);
    envelope.start(0);
    const update = (t) => {
        node.parameters.get('gain').value = t.gain * (1 - t.envDepth);
        node.parameters.get('range').value = t.range;
        node.parameters.get('sparse').value = t.sparse;
        lfo.frequency.value = t.lfoRate;
        lfoDepth.gain.value = t.lfoDepth;
        envelope.frequency.value = t.envRate;
        envDepth.gain.value = t.gain * t.envDepth;
    };
    update(s);
    return update;
}

let flavour = 'plain';
let module = null;
let live = null; // { context, node, level, analyser, update, report }

async function start() {
    const context = new AudioContext({ sampleRate: kRate, latencyHint: 'playback' });
    const s = settings();
    const { node } = await makeNode(context, module, s.seed);
    const update = modulate(context, node, s);
    const level = new GainNode(context, { gain: levelGain() });
    const analyser = new AnalyserNode(context, { fftSize: 2048 });
    node.connect(analyser);
    node.connect(level).connect(context.destination);
    let latest = { gain: 0, range: 0, sparse: 0, quanta: 0 };
    const waiting = [];
    node.port.onmessage = (event) => {
        if (event.data.type !== 'report') return;
        latest = event.data;
        while (waiting.length) waiting.shift()(latest);
    };
    const report = () => new Promise((resolve) => {
        waiting.push(resolve);
        node.port.postMessage({ type: 'report' });
    });
    const poll = setInterval(() => node.port.postMessage({ type: 'report' }), 100);
    await context.resume();
    live = { context, node, level, analyser, update, report, poll, latest: () => latest };
    $('play').textContent = 'Stop';
    histogram.fill(0);
    requestAnimationFrame(draw);
}

async function stop() {
    if (!live) return;
    clearInterval(live.poll);
    const { context } = live;
    live = null;
    $('play').textContent = 'Play';
    await context.close();
}

// The level control: quiet by default, squared for an even feel.
const levelGain = () => value('level') * value('level');

function showValues() {
    for (const id of controls) $(`${id}-value`).textContent = String(Number($(id).value));
}

function controlsChanged() {
    showValues();
    if (live) {
        live.update(settings());
        live.level.gain.value = levelGain();
    }
}

function applyPreset(name) {
    const p = presets[name];
    const set = (id, v) => { if (v !== undefined) $(id).value = String(v); };
    set('gain', p.gain); set('range', p.range); set('sparse', p.sparse);
    set('lfo-rate', p.lfoRate); set('lfo-depth', p.lfoDepth);
    set('env-rate', p.envRate); set('env-depth', p.envDepth);
    controlsChanged();
    histogram.fill(0);
}

// ---- the plots, drawn as zthost's plot draws them ---------------------------
const kBins = 101;
const histogram = new Float64Array(kBins);
const samples = new Float32Array(2048);
const colours = { paper: '#ffffff', ink: '#1d2430', grid: '#e3dfd6', wave: '#2a6f97', ideal: '#d12e1f' };

// The truncated Cauchy law the samples follow for held settings: scale
// h = Gain / tan(f pi / 2) with f = 1 - 2^(-10 Sparse), cut at +-Range.
// null where the output is silence or the settings are out of its domain.
function idealLaw(s) {
    if (!(s.gain > 0) || !(s.range > 0)) return null;
    const f = 1 - Math.pow(2, -10 * s.sparse);
    const h = s.gain / Math.tan((f * Math.PI) / 2);
    if (!Number.isFinite(h) || !(h > 0) || s.range / h < 0.012706204317510128) return null;
    const norm = 2 * Math.atan(s.range / h);
    const cdf = (y) => (y <= -s.range ? 0 : y >= s.range ? 1 : 0.5 + Math.atan(y / h) / norm);
    return { h, probability: (low, high) => cdf(high) - cdf(low) };
}

function axes(g, width, height, title) {
    g.fillStyle = colours.paper;
    g.fillRect(0, 0, width, height);
    g.fillStyle = colours.ink;
    g.font = '14px system-ui, sans-serif';
    g.fillText(title, 60, 20);
}

function drawWaveform(canvas) {
    const g = canvas.getContext('2d');
    const { width, height } = canvas;
    axes(g, width, height, 'Waveform (the last 2048 samples)');
    const top = 30, bottom = height - 20, left = 60, right = width - 20;
    const y = (v) => top + ((1 - v) / 2) * (bottom - top);
    g.strokeStyle = colours.grid;
    g.fillStyle = colours.ink;
    g.font = '12px system-ui, sans-serif';
    for (const v of [-1, -0.5, 0, 0.5, 1]) {
        g.beginPath(); g.moveTo(left, y(v)); g.lineTo(right, y(v)); g.stroke();
        g.fillText(String(v), 24, y(v) + 4);
    }
    g.strokeStyle = colours.wave;
    g.lineWidth = 1;
    g.beginPath();
    for (let i = 0; i < samples.length; ++i) {
        const x = left + (i / (samples.length - 1)) * (right - left);
        const v = Math.max(-1.05, Math.min(1.05, samples[i]));
        if (i === 0) g.moveTo(x, y(v)); else g.lineTo(x, y(v));
    }
    g.stroke();
}

function drawHistogram(canvas, s) {
    const g = canvas.getContext('2d');
    const { width, height } = canvas;
    axes(g, width, height, `Histogram of the samples (${kBins} bins, log count scale)`);
    const top = 30, bottom = height - 30, left = 60, right = width - 20;
    const bound = Math.max(s.range, 1e-3) * 1.1;
    let total = 0, largest = 1;
    for (const c of histogram) { total += c; largest = Math.max(largest, c); }
    const y1 = Math.pow(10, Math.ceil(Math.log10(Math.max(10, largest * 1.5))));
    const y = (count) => bottom - (Math.log10(Math.max(count, 1)) / Math.log10(y1)) * (bottom - top);
    const x = (v) => left + ((v + bound) / (2 * bound)) * (right - left);
    g.strokeStyle = colours.grid;
    g.fillStyle = colours.ink;
    g.font = '12px system-ui, sans-serif';
    for (let t = 1; t <= y1; t *= 10) {
        g.beginPath(); g.moveTo(left, y(t)); g.lineTo(right, y(t)); g.stroke();
        g.fillText(t >= 1e4 ? `1e${Math.round(Math.log10(t))}` : String(t), 10, y(t) + 4);
    }
    for (const v of [-s.range, 0, s.range]) g.fillText(v.toFixed(2), x(v) - 12, bottom + 16);
    const step = (2 * bound) / kBins;
    g.fillStyle = colours.wave;
    for (let b = 0; b < kBins; ++b) {
        if (histogram[b] < 1) continue;
        const x0 = x(-bound + b * step);
        g.fillRect(x0, y(histogram[b]), Math.max(1, x(-bound + (b + 1) * step) - x0 - 1), bottom - y(histogram[b]));
    }
    const law = live && settings().lfoDepth === 0 && settings().envDepth === 0 ? idealLaw(s) : null;
    if (law && total > 0) {
        g.strokeStyle = colours.ideal;
        g.lineWidth = 2;
        g.beginPath();
        let started = false;
        for (let b = 0; b < kBins; ++b) {
            const low = -bound + b * step;
            const expected = total * law.probability(low, low + step);
            if (expected < 1) { started = false; continue; }
            const cx = x(low + step / 2);
            if (!started) { g.moveTo(cx, y(expected)); started = true; } else g.lineTo(cx, y(expected));
        }
        g.stroke();
        g.fillStyle = colours.ideal;
        g.fillRect(right - 300, top + 6, 24, 3);
        g.fillStyle = colours.ink;
        g.fillText(`ideal truncated Cauchy (h = ${law.h.toPrecision(4)})`, right - 270, top + 12);
    }
}

function draw() {
    if (!live) return;
    live.analyser.getFloatTimeDomainData(samples);
    const s = settings();
    const bound = Math.max(s.range, 1e-3) * 1.1;
    for (let b = 0; b < kBins; ++b) histogram[b] *= 0.97;
    for (const v of samples) {
        const b = Math.floor(((v + bound) / (2 * bound)) * kBins);
        histogram[Math.max(0, Math.min(kBins - 1, b))] += 1;
    }
    drawWaveform($('waveform'));
    drawHistogram($('histogram'), s);
    requestAnimationFrame(draw);
}

async function download() {
    const s = settings();
    $('download').disabled = true;
    try {
        const { samples: rendered } = await renderOffline({
            flavour, seed: s.seed, frames: 5 * kRate, rate: kRate,
            setup: (context, node) => modulate(context, node, s),
        });
        const link = document.createElement('a');
        link.href = URL.createObjectURL(wavFile(rendered, kRate));
        link.download = `krakle-g${s.gain}-r${s.range}-s${s.sparse}-seed${s.seed}.wav`;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    } finally {
        $('download').disabled = false;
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
    get playing() { return live !== null; },
    get flavour() { return flavour; },
    quanta: () => (live ? live.latest().quanta : 0),
    report: () => (live ? live.report() : Promise.resolve(null)),
    inkedPixels: () => ({ waveform: inked($('waveform')), histogram: inked($('histogram')) }),
};

async function load() {
    // SIMD where the browser validates it, else the plain module.
    try {
        module = await loadModule('simd');
        flavour = 'simd';
    } catch {
        module = await loadModule('plain');
        flavour = 'plain';
    }
    for (const id of controls) $(id).addEventListener('input', controlsChanged);
    $('seed').addEventListener('change', () => {
        if (live) live.node.port.postMessage({ type: 'seed', seed: settings().seed });
        histogram.fill(0);
    });
    for (const button of document.querySelectorAll('button[data-preset]')) {
        button.addEventListener('click', () => applyPreset(button.dataset.preset));
    }
    $('play').addEventListener('click', () => (live ? stop() : start()));
    $('download').addEventListener('click', download);
    showValues();
    drawWaveform($('waveform'));
    drawHistogram($('histogram'), settings());
    $('play').disabled = false;
    $('download').disabled = false;
    $('status').textContent = `WebAssembly ${flavour === 'simd' ? 'SIMD' : '(plain)'}, 48 kHz`;
    window.playground.loaded = true;
}

load().catch((error) => { $('status').textContent = `could not load: ${error.message}`; });
