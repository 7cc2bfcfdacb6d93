// The page's three plots, drawn at the canvas's size on screen (sharp, and
// with labels of a readable size on a phone as on a desktop): the
// waveform, the histogram with the ideal law, the averaged spectrum on a
// log frequency axis.
const colours = { paper: '#ffffff', ink: '#1d2430', grid: '#e3dfd6', wave: '#2a6f97', ideal: '#d12e1f',
    note: '#8a4b00' };
const kFont = '13px system-ui, sans-serif';

// The canvas's 2D context in CSS pixels, its backing store sized to the screen.
function surface(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth));
    const height = Math.max(1, Math.round(canvas.clientHeight));
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
    }
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = colours.paper;
    g.fillRect(0, 0, width, height);
    g.font = kFont;
    g.lineWidth = 1;
    return { g, width, height };
}

function title(g, text, note) {
    g.fillStyle = colours.ink;
    g.font = `600 ${kFont}`;
    g.fillText(text, 8, 16);
    g.font = kFont;
    if (note) {
        g.fillStyle = colours.note;
        g.fillText(note, 8, 32);
    }
}

// samples: the last block; note: a line under the title (the modulation), or ''.
export function drawWaveform(canvas, samples, note) {
    const { g, width, height } = surface(canvas);
    title(g, `Waveform (${samples.length} samples, before Level)`, note);
    const top = note ? 42 : 26, bottom = height - 10, left = 40, right = width - 10;
    let peak = 1;
    for (const v of samples) if (Math.abs(v) > peak && Number.isFinite(v)) peak = Math.abs(v);
    const scale = peak > 1 ? Math.ceil(peak) : 1;
    const y = (v) => top + ((1 - v / scale) / 2) * (bottom - top);
    g.strokeStyle = colours.grid;
    g.fillStyle = colours.ink;
    for (const v of [-scale, -scale / 2, 0, scale / 2, scale]) {
        g.beginPath(); g.moveTo(left, y(v)); g.lineTo(right, y(v)); g.stroke();
        g.fillText(String(v), 4, y(v) + 4);
    }
    g.strokeStyle = colours.wave;
    g.beginPath();
    for (let i = 0; i < samples.length; ++i) {
        const x = left + (i / (samples.length - 1)) * (right - left);
        const v = Number.isFinite(samples[i]) ? samples[i] : 0;
        if (i === 0) g.moveTo(x, y(v)); else g.lineTo(x, y(v));
    }
    g.stroke();
}

// The truncated Cauchy law the samples follow for held settings: scale
// h = Gain / tan(f pi / 2) with f = 1 - 2^(-10 Sparse), cut at +-Range.
// null where the output is silence or the settings are out of its domain.
export function idealLaw(s) {
    if (!(s.gain > 0) || !(s.range > 0)) return null;
    const f = 1 - Math.pow(2, -10 * s.sparse);
    const h = s.gain / Math.tan((f * Math.PI) / 2);
    if (!Number.isFinite(h) || !(h > 0) || s.range / h < 0.012706204317510128) return null;
    const norm = 2 * Math.atan(s.range / h);
    const cdf = (y) => (y <= -s.range ? 0 : y >= s.range ? 1 : 0.5 + Math.atan(y / h) / norm);
    return { h, probability: (low, high) => cdf(high) - cdf(low) };
}

// counts over bins from -bound to bound; law: idealLaw's, or null.
export function drawHistogram(canvas, counts, bound, law, note) {
    const { g, width, height } = surface(canvas);
    const bins = counts.length;
    title(g, `Histogram (${bins} bins, log count)`, note);
    const top = note ? 42 : 26, bottom = height - 24, left = 44, right = width - 10;
    let total = 0, largest = 1;
    for (const c of counts) { total += c; largest = Math.max(largest, c); }
    const y1 = Math.pow(10, Math.ceil(Math.log10(Math.max(10, largest * 1.5))));
    const y = (count) => bottom - (Math.log10(Math.max(count, 1)) / Math.log10(y1)) * (bottom - top);
    const x = (v) => left + ((v + bound) / (2 * bound)) * (right - left);
    g.strokeStyle = colours.grid;
    g.fillStyle = colours.ink;
    for (let t = 1; t <= y1; t *= 100) {
        g.beginPath(); g.moveTo(left, y(t)); g.lineTo(right, y(t)); g.stroke();
        g.fillText(t >= 1e4 ? `1e${Math.round(Math.log10(t))}` : String(t), 4, y(t) + 4);
    }
    const range = bound / 1.1;
    for (const v of [-range, 0, range]) {
        const text = v.toFixed(2);
        g.fillText(text, Math.min(right - 30, Math.max(left, x(v) - g.measureText(text).width / 2)), bottom + 16);
    }
    const step = (2 * bound) / bins;
    g.fillStyle = colours.wave;
    for (let b = 0; b < bins; ++b) {
        if (counts[b] < 1) continue;
        const x0 = x(-bound + b * step);
        g.fillRect(x0, y(counts[b]), Math.max(1, x(-bound + (b + 1) * step) - x0 - 1), bottom - y(counts[b]));
    }
    if (law && total > 0) {
        g.strokeStyle = colours.ideal;
        g.lineWidth = 2;
        g.beginPath();
        let started = false;
        for (let b = 0; b < bins; ++b) {
            const low = -bound + b * step;
            const expected = total * law.probability(low, low + step);
            if (expected < 1) { started = false; continue; }
            const cx = x(low + step / 2);
            if (!started) { g.moveTo(cx, y(expected)); started = true; } else g.lineTo(cx, y(expected));
        }
        g.stroke();
        g.fillStyle = colours.ideal;
        g.fillText(`— ideal law, h = ${law.h.toPrecision(3)}`, Math.max(left, right - 170), top + 12);
    }
}

// decibels: an AnalyserNode's averaged frequency data (bin k at k rate / (2 n)).
export function drawSpectrum(canvas, decibels, rate, note) {
    const { g, width, height } = surface(canvas);
    title(g, 'Spectrum (dB, averaged, log frequency)', note);
    const top = note ? 42 : 26, bottom = height - 24, left = 44, right = width - 10;
    const low = 20, high = rate / 2;
    const x = (f) => left + (Math.log10(f / low) / Math.log10(high / low)) * (right - left);
    let loudest = -Infinity;
    for (const d of decibels) if (Number.isFinite(d) && d > loudest) loudest = d;
    const db1 = Number.isFinite(loudest) ? Math.ceil((loudest + 5) / 10) * 10 : 0;
    const db0 = db1 - 80;
    const y = (d) => top + ((db1 - Math.max(db0, Math.min(db1, d))) / (db1 - db0)) * (bottom - top);
    g.strokeStyle = colours.grid;
    g.fillStyle = colours.ink;
    for (let d = db1; d >= db0; d -= 20) {
        g.beginPath(); g.moveTo(left, y(d)); g.lineTo(right, y(d)); g.stroke();
        g.fillText(String(d), 4, y(d) + 4);
    }
    for (const [f, label] of [[100, '100'], [1000, '1k'], [10000, '10k']]) {
        g.beginPath(); g.moveTo(x(f), top); g.lineTo(x(f), bottom); g.stroke();
        g.fillText(label, x(f) - 8, bottom + 16);
    }
    g.fillText('Hz', right - 16, bottom + 16);
    if (!Number.isFinite(loudest)) return;
    // One point per two pixels: the mean power of the bins under it, so the
    // many bins at the top of a log axis read as one averaged line.
    g.strokeStyle = colours.wave;
    g.lineWidth = 1.5;
    g.beginPath();
    const n = decibels.length;
    const binOf = (f) => (f * 2 * n) / rate;
    let started = false;
    for (let px = left; px < right; px += 2) {
        const f0 = low * Math.pow(high / low, (px - left) / (right - left));
        const f1 = low * Math.pow(high / low, (px + 2 - left) / (right - left));
        let power = 0, count = 0;
        for (let k = Math.floor(binOf(f0)); k <= Math.min(n - 1, Math.floor(binOf(f1))); ++k) {
            if (k < 1 || !Number.isFinite(decibels[k])) continue;
            power += Math.pow(10, decibels[k] / 10);
            ++count;
        }
        if (count === 0) continue;
        const d = 10 * Math.log10(power / count);
        if (!started) { g.moveTo(px, y(d)); started = true; } else g.lineTo(px, y(d));
    }
    g.stroke();
}
