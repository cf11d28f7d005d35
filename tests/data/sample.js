/**
 * Sample script.
 */
'use strict';

// TODO: remove the global
var url = "http://example.org"; // a comment after code
var re = 'a//b';

/* one-line block */ function f() {
    return 1; /* trailing block
}
