// Krakle noise: Cauchy noise truncated to a range, thinning out into a
// crackle, bit for bit the Krakle module's. The server plug-in is Krakle.so;
// the help file describes the inputs and the seed.
Krakle : UGen {
	*ar { arg gain = 0.5, range = 0.5, sparse = 0.4, seed = 0, mul = 1.0, add = 0.0;
		^this.multiNew('audio', gain, range, sparse, seed).madd(mul, add)
	}
}
