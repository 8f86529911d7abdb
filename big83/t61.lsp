(defun c:t$f () (princ))
