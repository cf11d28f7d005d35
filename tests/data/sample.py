#!/usr/bin/env python3
"""Sample module.

Used by the counter tests.
"""

import os  # standard library

#TODO: split this file
def main():
    '''Single-quoted docstrings are code here.'''
    path = '#not a comment'
    text = "# but this one counts"
    return os.path.join(path, text)  #todo: tidy up
