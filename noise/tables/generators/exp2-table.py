#!/usr/bin/env python3
"""Prints the entries of noise/tables/Exp2Table.h: for j = 0 to 255, the double
nearest to t = 2^(j/256) and the double nearest to what remains, then t ln 2
rounded to 26 significant bits and the double nearest to what remains, as
hexadecimal floating-point literals. Exact rational arithmetic on 80-digit
values."""
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 80
ln2 = Fraction(Decimal(2).ln())


def head_and_rest(value):
    hi = float(value)
    return hi, float(value - Fraction(hi))


def head26_and_rest(value):
    # value in [0.5, 2): round to a multiple of 2^-25 or 2^-26, 26 bits either way.
    unit = Fraction(1, 2 ** 25) if value >= 1 else Fraction(1, 2 ** 26)
    hi = float(round(value / unit) * unit)
    return hi, float(value - Fraction(hi))


for j in range(256):
    value = Fraction(Decimal(2) ** (Decimal(j) / Decimal(256)))
    hi, lo = head_and_rest(value)
    scaled_hi, scaled_lo = head26_and_rest(value * ln2)
    print("    %s, %s, %s, %s," % (hi.hex(), lo.hex(), scaled_hi.hex(), scaled_lo.hex()))
