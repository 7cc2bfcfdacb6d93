// Krakle noise: truncated Cauchy noise, gated sparse, from the Krakle project.
// The server plug-in is Krakle.so; see the help file for the inputs.
Krakle : UGen {
	*ar { arg gain = 0.5, range = 0.5, sparse = 0.4, seed = 0, mul = 1.0, add = 0.0;
		^this.multiNew('audio', gain, range, sparse, seed).madd(mul, add)
	}

	checkInputs {
		^this.checkValidInputs
	}
}
