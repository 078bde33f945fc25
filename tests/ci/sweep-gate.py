#!/usr/bin/env python3
"""Runs the real-file sweep (sweep.py ARGS...) and fails on every fault it counts, except those
listed in reference-faults.tsv beside this script, each with the file's own lines that prove the
reference wrong. A listed fault counts as accepted only while its verdict is the same to the
letter; every acceptance is printed.

    sweep-gate.py SWEEP_PY BINARY --work DIR [other sweep.py options]
"""
import csv
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COUNTED_PROGRAMS_FOR_CHARGES = ('Gaussian', 'MOPAC')  # sweep.py counts only these


def known_faults():
    known = {}
    with open(os.path.join(HERE, 'reference-faults.tsv')) as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            name, quantity, verdict, proof = line.rstrip('\n').split('\t')
            known[name, quantity] = (verdict, proof)
    return known


def counted_faults(results):
    """The (file, quantity, verdict) of each fault sweep.py counts, read from results.tsv."""
    faults = []
    with open(results) as f:
        for row in csv.DictReader(f, delimiter='\t'):
            name = row['file']
            if row['status'] != 'ok':
                faults.append((name, 'status', row['status']))
            for cut in row['trunc'].split():
                if not cut.endswith(':ok'):
                    faults.append((name, 'trunc', cut))
            for quantity in ('geometry', 'modes', 'energy', 'forces'):
                if row[quantity].startswith(('wrong', 'missing')):
                    faults.append((name, quantity, row[quantity]))
            if (row['charges'].startswith(('wrong', 'missing')) and
                    row['program'] in COUNTED_PROGRAMS_FOR_CHARGES):
                faults.append((name, 'charges', row['charges']))
            if row['tv'] not in ('', '0'):
                faults.append((name, 'tv', row['tv']))
    return faults


def main():
    args = sys.argv[1:]
    if '--work' not in args:
        print('sweep-gate.py: give --work DIR', file=sys.stderr)
        return 2
    work = args[args.index('--work') + 1]
    status = subprocess.call([sys.executable] + args)
    if status not in (0, 1):
        return status
    known = known_faults()
    faults = counted_faults(os.path.join(work, 'results.tsv'))
    unexplained = 0
    for name, quantity, verdict in faults:
        listed = known.get((name, quantity))
        if listed and listed[0] == verdict:
            print('accepted, the reference is wrong: %s %s %s (%s)' % (name, quantity, verdict, listed[1]))
        else:
            print('FAULT: %s %s %s' % (name, quantity, verdict))
            unexplained += 1
    if status == 1 and not faults:
        print('sweep.py failed, but results.tsv names no fault', file=sys.stderr)
        return 1
    print('real-file sweep: %d faults counted, %d of them the reference\'s, %d the reader\'s'
          % (len(faults), len(faults) - unexplained, unexplained))
    return 1 if unexplained else 0


if __name__ == '__main__':
    sys.exit(main())
