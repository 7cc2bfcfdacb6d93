#!/usr/bin/env python3
"""Prints the entries of noise/Exp2Table.h: for j = 0 to 255, the double
nearest to 2^(j/256) and the double nearest to what remains, as hexadecimal
floating-point literals. Exact rational arithmetic on an 80-digit value."""
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 80
for j in range(256):
    value = Fraction(Decimal(2) ** (Decimal(j) / Decimal(256)))
    hi = float(value)
    lo = float(value - Fraction(hi))
    print("    %s, %s," % (hi.hex(), lo.hex()))
