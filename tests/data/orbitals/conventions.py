#!/usr/bin/env python3
"""Writes the Molden fixtures of three writers' conventions (run from this folder):

- psi4_cartesian_dfg.molden: Psi4 up to 1.3.2 with cartesian d, f and g (no [Title]): every
  cartesian component normalised as x^l, so that the coefficients of xy, xyy, xxyy, xyz ...
  are sqrt(3), sqrt(5), sqrt(35/3), sqrt(15) ... times the true ones; contractions written
  without normalisation.
- ne_cartesian_g_turbomole.molden: Turbomole with cartesian d, f and g: each component carries
  sqrt(3), sqrt(15) and sqrt(105) in its norm, so its coefficients are that much smaller; f
  in Turbomole's order.
- orca_pure_h.molden: ORCA ([5D7F], [9G]) with an h shell: contraction coefficients times the
  primitives' norms, and the pure functions with m = +-3 and +-4 of the opposite sign (not
  m = +-5); each orbital is one basis function, so the coefficients read must be 1.

The orbitals are orthonormal over the basis by construction (one centre: the overlap of
cartesian Gaussians is a product of one-dimensional moments), made from the overlap's
Cholesky factor turned by a fixed random rotation.
"""
import math
import random

def dfact(n):  # (2n-1)!!
    r = 1
    for k in range(2 * n - 1, 1, -2):
        r *= k
    return r

def canonical(l):
    return [(a, b, l - a - b) for a in range(l, -1, -1) for b in range(l - a, -1, -1)]

def powers(name):
    return (name.count('x'), name.count('y'), name.count('z'))

MOLDEN = {2: "xx yy zz xy xz yz".split(),
          3: "xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz".split(),
          4: "xxxx yyyy zzzz xxxy xxxz xyyy yyyz xzzz yzzz xxyy xxzz yyzz xxyz xyyz xyzz".split()}
TURBOMOLE_F = "xxx yyy zzz xxy xxz xyy yyz xzz yzz xyz".split()

def norm_l(l, a):
    return (2 * a / math.pi) ** 0.75 * (4 * a) ** (l / 2) / math.sqrt(dfact(l))

def moment(n, p):  # integral of x^n exp(-p x^2)
    if n % 2:
        return 0.0
    return dfact(n // 2) / (2 * p) ** (n // 2) * math.sqrt(math.pi / p)

def raw_overlap(s1, p1, s2, p2):
    total = 0.0
    for a, c in zip(s1['exps'], s1['coefs']):
        for b, d in zip(s2['exps'], s2['coefs']):
            q = a + b
            total += c * d * norm_l(s1['l'], a) * norm_l(s2['l'], b) * \
                moment(p1[0] + p2[0], q) * moment(p1[1] + p2[1], q) * moment(p1[2] + p2[2], q)
    return total

def component_factor(l, p):
    return math.sqrt(dfact(l) / (dfact(p[0]) * dfact(p[1]) * dfact(p[2])))

def normalise(shell):
    l = shell['l']
    s = raw_overlap(shell, (l, 0, 0), shell, (l, 0, 0))
    shell['coefs'] = [c / math.sqrt(s) for c in shell['coefs']]

def cartesian_overlap(shells):
    funcs = [(s, p) for s in shells for p in canonical(s['l'])]
    n = len(funcs)
    S = [[0.0] * n for _ in range(n)]
    for i, (s1, p1) in enumerate(funcs):
        for j, (s2, p2) in enumerate(funcs):
            S[i][j] = component_factor(s1['l'], p1) * component_factor(s2['l'], p2) * \
                raw_overlap(s1, p1, s2, p2)
    return S

def orthonormal_orbitals(S, rng):
    n = len(S)
    L = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            v = S[i][j] - sum(L[i][k] * L[j][k] for k in range(j))
            L[i][j] = math.sqrt(v) if i == j else v / L[j][j]
    # C = L^-T: columns orthonormal over S.
    Linv = [[0.0] * n for _ in range(n)]
    for c in range(n):
        for i in range(n):
            v = (1.0 if i == c else 0.0) - sum(L[i][k] * Linv[k][c] for k in range(i))
            Linv[i][c] = v / L[i][i]
    C = [[Linv[j][i] for j in range(n)] for i in range(n)]
    # A fixed rotation mixes them, as a real calculation would.
    Q = []
    for _ in range(n):
        v = [rng.uniform(-1, 1) for _ in range(n)]
        for q in Q:
            d = sum(x * y for x, y in zip(v, q))
            v = [x - d * y for x, y in zip(v, q)]
        length = math.sqrt(sum(x * x for x in v))
        Q.append([x / length for x in v])
    return [[sum(C[i][k] * Q[j][k] for k in range(n)) for j in range(n)] for i in range(n)]

def write(path, title, z, symbol, shells, flags, rows, C, energies, occupied, file_coefs):
    n = len(rows)
    with open(path, 'w') as out:
        out.write('[Molden Format]\n')
        if title:
            out.write('[Title]\n %s\n' % title)
        out.write('[Atoms] AU\n%-2s   1  %2d   0.000000000000   0.000000000000   0.000000000000\n'
                  % (symbol, z))
        out.write('[GTO]\n  1 0\n')
        for s in shells:
            out.write(' %s %4d 1.00\n' % ('spdfgh'[s['l']], len(s['exps'])))
            for a, c in zip(s['exps'], file_coefs(s)):
                out.write('  %20.10f %20.12f\n' % (a, c))
        out.write('\n')
        for f in flags:
            out.write('[%s]\n' % f)
        out.write('[MO]\n')
        for k in range(n):
            out.write(' Sym= a\n Ene= %.6f\n Spin= Alpha\n Occup= %.1f\n'
                      % (energies[k], 2.0 if k < occupied else 0.0))
            for i in range(n):
                out.write('%5d %20.12f\n' % (i + 1, C[i][k]))

def shells_of(shell_table):
    shells = [{'l': l, 'exps': list(e), 'coefs': list(c)} for l, e, c in shell_table]
    for s in shells:
        normalise(s)
    return shells

def cartesian_fixture(path, title, z, symbol, shell_table, file_order, row_scale, file_coefs, seed):
    shells = shells_of(shell_table)
    S = cartesian_overlap(shells)
    C = orthonormal_orbitals(S, random.Random(seed))
    # File rows: each shell's components in the file's order, scaled into the file's functions.
    rows = []
    start = 0
    for s in shells:
        can = canonical(s['l'])
        order = file_order(s['l']) or [None] * len(can)
        for name in order:
            p = powers(name) if name else can[len(rows) - start]
            rows.append((start + can.index(p), row_scale(s['l'], p)))
        start += len(can)
    Cf = [[C[i][k] * scale for k in range(len(C))] for i, scale in rows]
    energies = [-20.0 + 1.5 * k for k in range(len(C))]
    write(path, title, z, symbol, shells, [], rows, Cf, energies, z // 2, file_coefs)

# Psi4 up to 1.3.2: x^l-normalised components; contraction written 1.3 times too large.
cartesian_fixture(
    'psi4_cartesian_dfg.molden', None, 8, 'O',
    [(0, [130.7, 23.8, 6.4], [0.15, 0.53, 0.44]), (0, [0.6], [1.0]),
     (1, [5.03, 1.17, 0.38], [0.16, 0.61, 0.39]), (2, [1.2], [1.0]), (3, [0.9], [1.0]),
     (4, [0.7], [1.0])],
    lambda l: MOLDEN.get(l),
    lambda l, p: component_factor(l, p),
    lambda s: [1.3 * c for c in s['coefs']], 23)

# Turbomole: every cartesian component of l >= 2 of norm sqrt((2l-1)!!).
cartesian_fixture(
    'ne_cartesian_g_turbomole.molden', None, 10, 'ne',
    [(0, [99920.0, 14960.0, 3399.0], [0.0009, 0.007, 0.035]), (0, [0.7], [1.0]),
     (1, [99.68, 23.15, 7.11], [0.016, 0.1, 0.31]), (2, [4.01], [1.0]), (3, [2.5], [1.0]),
     (4, [2.1], [1.0])],
    lambda l: TURBOMOLE_F if l == 3 else MOLDEN.get(l),
    lambda l, p: 1.0 if l < 2 else 1.0 / math.sqrt(dfact(l)),
    lambda s: [c / math.sqrt(dfact(s['l'])) for c in s['coefs']], 5)

# ORCA: one pure shell of each l up to h on copper; orbital k is basis function k.
shell_table = [(0, [4.2], [1.0]), (1, [3.1], [1.0]), (2, [2.3], [1.0]), (3, [1.7], [1.0]),
        (4, [1.2], [1.0]), (5, [0.9], [1.0])]
shells = shells_of(shell_table)
n = 1 + 3 + sum(2 * l + 1 for l in range(2, 6))
rows, C = [], [[0.0] * n for _ in range(n)]
i = 0
for s in shells:
    count = 3 if s['l'] == 1 else 2 * s['l'] + 1
    for f in range(count):
        m = (f + 1) // 2 if s['l'] >= 2 else 0
        C[i][i] = -1.0 if m in (3, 4) else 1.0
        rows.append((i, 1.0))
        i += 1
write('orca_pure_h.molden', 'Molden file created by orca_2mkl for BaseName=cuh', 29, 'Cu',
      shells, ['5D7F', '9G'], rows, C, [-10.0 + 0.5 * k for k in range(n)], 3,
      lambda s: [c * norm_l(s['l'], a) for a, c in zip(s['exps'], s['coefs'])])
