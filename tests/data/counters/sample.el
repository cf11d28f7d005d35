;;; expect: lines=14 source=4 comment=9 todo=2 blank=3 mixed=2
;;; sample.el --- a small mode  -*- lexical-binding: t -*-

#|
Block comments are Common Lisp's;
this file keeps one for the test.
|#

(defun sample-greet (name)
  "Greet NAME; politely."
  (message "Hello, %s" name)) ; TODO: localise

(defvar sample-chars (list ?\; ?\" #\;))  ;; the odd ones
;; TODO: autoload
