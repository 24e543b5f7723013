; The GIMP 2.10 driver of the GIMP cases (gimp_cases.txt): Script-Fu run
; by gimp-console in batch mode against the plug-in under test. The
; session calls (run-case NAME STEPS) for each case, STEPS a list of
; (KIND ARG...) with file names made paths; every GIMP call a step makes
; is here, so a driver for another GIMP changes only this file.
;
; Reports go through gimp-message, one line each, as
; "sti|NAME|what|values..."; the tests read those lines and compare them
; with the codec. A step that fails reports "sti|NAME|KIND|error|message"
; and ends its case. Every image a case makes is deleted at its end, and
; the last line, "sti-result: done, images left N", says the script ran
; through.

(define (say . parts) (gimp-message (apply string-append parts)))
(define (num n) (number->string n))

; Runs thunk; gives ("ok" value) or ("error" message) instead of stopping
; the batch at a failed procedure.
(define (guard thunk)
  (call-with-current-continuation
    (lambda (k)
      (let ((saved *error-hook*))
        (set! *error-hook*
              (lambda (message . rest) (set! *error-hook* saved) (k (list "error" message))))
        (let ((result (thunk)))
          (set! *error-hook* saved)
          (list "ok" result))))))

(define (join strings)
  (if (null? strings) ""
      (let loop ((acc (car strings)) (rest (cdr strings)))
        (if (null? rest) acc (loop (string-append acc " " (car rest)) (cdr rest))))))

(define (hex-byte b)
  (let ((digits "0123456789abcdef"))
    (string (string-ref digits (quotient b 16)) (string-ref digits (remainder b 16)))))

(define (bytes->hex count bytes)
  (let loop ((i 0) (acc '()))
    (if (= i count) (apply string-append (reverse acc))
        (loop (+ i 1) (cons (hex-byte (vector-ref bytes i)) acc)))))

(define (layers-bottom-first image)
  (reverse (vector->list (cadr (gimp-image-get-layers image)))))

(define (pixel-text layer x y)
  (let* ((pixel (gimp-drawable-get-pixel layer x y))
         (channels (vector->list (cadr pixel))))
    (string-append (num x) "," (num y) ":" (join (map num channels)))))

; A few pixels of every layer: corners, centre and one more.
(define (sample-points w h)
  (list (list 0 0) (list (- w 1) (- h 1)) (list (quotient w 2) (quotient h 2))
        (list (quotient w 3) (quotient (* 2 h) 3))))

(define (report-layer name index layer)
  (let* ((offsets (gimp-drawable-offsets layer))
         (w (car (gimp-drawable-width layer)))
         (h (car (gimp-drawable-height layer)))
         (samples (map (lambda (p) (pixel-text layer (car p) (cadr p))) (sample-points w h))))
    (say "sti|" name "|layer|" (num index) "|" (car (gimp-item-get-name layer)) "|"
         (num (car offsets)) "|" (num (cadr offsets)) "|" (num w) "|" (num h) "|"
         (if (= (car (gimp-drawable-has-alpha layer)) 1) "alpha" "opaque") "|" (join samples))))

(define (report-guides name image)
  (let loop ((guide (car (gimp-image-find-next-guide image 0))) (acc '()))
    (if (= guide 0)
        (say "sti|" name "|guides|" (join (reverse acc)))
        (loop (car (gimp-image-find-next-guide image guide))
              (cons (string-append (if (= (car (gimp-image-get-guide-orientation image guide))
                                          ORIENTATION-HORIZONTAL) "h" "v")
                                   (num (car (gimp-image-get-guide-position image guide))))
                    acc)))))

(define (report-image name image)
  (let ((layers (layers-bottom-first image)))
    (say "sti|" name "|image|" (num (car (gimp-image-base-type image))) "|"
         (num (car (gimp-image-width image))) "|" (num (car (gimp-image-height image))) "|"
         (num (length layers)))
    (if (= (car (gimp-image-base-type image)) INDEXED)
        (let ((colormap (gimp-image-get-colormap image)))
          (say "sti|" name "|colormap|" (bytes->hex (car colormap) (cadr colormap)))))
    (report-guides name image)
    (let loop ((i 0) (rest layers))
      (if (pair? rest)
          (begin (report-layer name i (car rest)) (loop (+ i 1) (cdr rest)))))))

; A message on one line: its line breaks become spaces.
(define (one-line text)
  (list->string (map (lambda (c) (if (char=? c #\newline) #\space c)) (string->list text))))

(define (report-outcome name what outcome)
  (if (equal? (car outcome) "ok")
      (say "sti|" name "|" what "|ok")
      (say "sti|" name "|" what "|error|" (one-line (cadr outcome)))))

(define (top-layer image) (vector-ref (cadr (gimp-image-get-layers image)) 0))

(define (layer-named image wanted)
  (let loop ((rest (layers-bottom-first image)))
    (cond ((null? rest) (error (string-append "no layer " wanted)))
          ((equal? (car (gimp-item-get-name (car rest))) wanted) (car rest))
          (else (loop (cdr rest))))))

; The state of the case running: its name, the image its steps work on,
; and every image it made, all deleted at its end.
(define case-name "")
(define case-image -1)
(define case-images '())

(define (use-image image)
  (set! case-images (cons image case-images))
  (set! case-image image))

; A layer of the case's image: by name, or @bottom and @top.
(define (layer-ref name)
  (cond ((equal? name "@bottom") (car (layers-bottom-first case-image)))
        ((equal? name "@top") (top-layer case-image))
        (else (layer-named case-image name))))

; Opens a file as File > Open does: GIMP picks the loader.
(define (open-sti path) (car (gimp-file-load RUN-NONINTERACTIVE path path)))

; The steps, by the names the list uses.

(define (step-open path) (use-image (open-sti path)))

; The plug-in's load procedure called by its name.
(define (step-open-by-name path) (use-image (car (file-sti-load RUN-NONINTERACTIVE path path))))

(define (step-open-saved path) (step-open path))

; The Open dialog's preview: the first non-empty page and the full size.
(define (step-thumbnail path)
  (let ((result (file-sti-load-thumb path 128)))
    (use-image (car result))
    (say "sti|" case-name "|thumbnail|" (num (car (gimp-image-width case-image))) "|"
         (num (car (gimp-image-height case-image))) "|" (num (cadr result)) "|" (num (caddr result)))))

(define (step-new-image width height mode)
  (use-image (car (gimp-image-new width height (if (equal? mode "rgb") RGB INDEXED)))))

(define (step-set-colormap . bytes)
  (gimp-image-set-colormap case-image (length bytes) (list->vector bytes)))

; A new layer on top at x, y: "indexeda" (with alpha) or "rgb" (without).
(define (step-add-layer name width height x y type)
  (let ((layer (car (gimp-layer-new case-image width height (if (equal? type "rgb") RGB-IMAGE INDEXEDA-IMAGE)
                                    name 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer case-image layer 0 0)
    (gimp-layer-set-offsets layer x y)))

; One pixel's channels: index and alpha, or red, green and blue.
(define (step-set-pixel layer x y . channels)
  (gimp-drawable-set-pixel (layer-ref layer) x y (length channels) (list->vector channels)))

(define (step-move-layer layer dx dy)
  (let* ((moved (layer-ref layer))
         (offsets (gimp-drawable-offsets moved)))
    (gimp-layer-set-offsets moved (+ (car offsets) dx) (+ (cadr offsets) dy))))

; The canvas enlarged by grow-x, grow-y with the content moved by shift-x,
; shift-y (the guides move with it).
(define (step-resize-canvas grow-x grow-y shift-x shift-y)
  (gimp-image-resize case-image (+ (car (gimp-image-width case-image)) grow-x)
                     (+ (car (gimp-image-height case-image)) grow-y) shift-x shift-y))

(define (step-delete-guides)
  (let ((guide (car (gimp-image-find-next-guide case-image 0))))
    (if (> guide 0) (begin (gimp-image-delete-guide case-image guide) (step-delete-guides)))))

(define (step-add-guides row column)
  (gimp-image-add-hguide case-image row)
  (gimp-image-add-vguide case-image column))

; RGB to indexed, its few colours exactly.
(define (step-convert-indexed)
  (gimp-image-convert-indexed case-image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 255 FALSE FALSE ""))

(define (step-remove-layer layer) (gimp-image-remove-layer case-image (layer-ref layer)))

(define (step-raise-to-top layer) (gimp-image-raise-item-to-top case-image (layer-ref layer)))

; A copy of the bottom layer of the file at `path` on top.
(define (step-paste-layer path)
  (let ((source (open-sti path)))
    (gimp-image-insert-layer case-image
                             (car (gimp-layer-new-from-drawable (car (layers-bottom-first source)) case-image)) 0 0)
    (gimp-image-delete source)))

; A new indexed image of the image's size and colour map holding a copy of
; each of its layers in the same order, as Edit > Copy and Paste as New
; Layer into a new image leave them; the steps after work on the copy.
(define (step-copy-into-new-image)
  (let ((colormap (gimp-image-get-colormap case-image))
        (image case-image)
        (copy (car (gimp-image-new (car (gimp-image-width case-image)) (car (gimp-image-height case-image))
                                   INDEXED))))
    (gimp-image-set-colormap copy (car colormap) (cadr colormap))
    ; Each copy goes on top, bottom layer first.
    (for-each (lambda (layer) (gimp-image-insert-layer copy (car (gimp-layer-new-from-drawable layer copy)) 0 0))
              (layers-bottom-first image))
    (use-image copy)))

(define (step-detach-parasite name) (gimp-image-detach-parasite case-image name))

; GIMP's background colour set to the colour map's entry k, for the
; flattening steps (the case's context is its own).
(define (step-background-from-entry k)
  (let ((colormap (cadr (gimp-image-get-colormap case-image))))
    (gimp-context-set-background (list (vector-ref colormap (* 3 k)) (vector-ref colormap (+ (* 3 k) 1))
                                       (vector-ref colormap (+ (* 3 k) 2))))))

; Image > Flatten Image.
(define (step-flatten-image) (gimp-image-flatten case-image))

; Layer > Transparency > Remove Alpha Channel.
(define (step-remove-alpha layer) (gimp-layer-flatten (layer-ref layer)))

; Layer boundaries resized in place: the layer's size grows (or shrinks)
; by `by` on each axis, its old top-left corner at dx, dy in the new
; boundary, as Layer > Layer Boundary Size does; the new area is
; transparent.
(define (step-resize-layer layer by dx dy)
  (let ((resized (layer-ref layer)))
    (gimp-layer-resize resized (+ (car (gimp-drawable-width resized)) by) (+ (car (gimp-drawable-height resized)) by)
                       dx dy)))

; Layer > Crop to Content, which works on the active layer.
(define (step-autocrop-layer layer)
  (gimp-image-set-active-layer case-image (layer-ref layer))
  (plug-in-autocrop-layer RUN-NONINTERACTIVE case-image (layer-ref layer)))

(define (step-report-image) (report-image case-name case-image))
(define (step-report-layer layer) (report-layer case-name 0 (layer-ref layer)))
(define (step-report-guides) (report-guides case-name case-image))

; The plug-in's save procedure, as a script calls it: no export step.
(define (step-save path)
  (report-outcome case-name "save"
                  (guard (lambda () (file-sti-save RUN-NONINTERACTIVE case-image (top-layer case-image) path path)))))

(define (step-save-xcf path)
  (gimp-xcf-save RUN-NONINTERACTIVE case-image (top-layer case-image) path path))

(define steps
  (list (cons "open" step-open) (cons "open-by-name" step-open-by-name) (cons "open-saved" step-open-saved)
        (cons "thumbnail" step-thumbnail) (cons "new-image" step-new-image)
        (cons "set-colormap" step-set-colormap) (cons "add-layer" step-add-layer)
        (cons "set-pixel" step-set-pixel) (cons "move-layer" step-move-layer)
        (cons "resize-canvas" step-resize-canvas) (cons "delete-guides" step-delete-guides)
        (cons "add-guides" step-add-guides) (cons "convert-indexed" step-convert-indexed)
        (cons "remove-layer" step-remove-layer) (cons "raise-to-top" step-raise-to-top)
        (cons "paste-layer" step-paste-layer) (cons "copy-into-new-image" step-copy-into-new-image)
        (cons "detach-parasite" step-detach-parasite) (cons "background-from-entry" step-background-from-entry)
        (cons "flatten-image" step-flatten-image) (cons "remove-alpha" step-remove-alpha)
        (cons "resize-layer" step-resize-layer) (cons "autocrop-layer" step-autocrop-layer)
        (cons "report-image" step-report-image) (cons "report-layer" step-report-layer)
        (cons "report-guides" step-report-guides) (cons "save" step-save) (cons "save-xcf" step-save-xcf)))

; Runs each step in turn until one fails.
(define (run-steps rest)
  (if (pair? rest)
      (let* ((step (car rest))
             (known (assoc (car step) steps))
             (outcome (if known
                          (guard (lambda () (apply (cdr known) (cdr step))))
                          (list "error" (string-append "no step " (car step))))))
        (if (equal? (car outcome) "ok")
            (run-steps (cdr rest))
            (report-outcome case-name (car step) outcome)))))

(define (run-case name case-steps)
  (set! case-name name)
  (set! case-image -1)
  (set! case-images '())
  (gimp-context-push)
  (run-steps case-steps)
  (gimp-context-pop)
  (for-each (lambda (image) (if (= (car (gimp-image-is-valid image)) 1) (gimp-image-delete image))) case-images))

(define (finish)
  (gimp-message (string-append "sti-result: done, images left " (num (car (gimp-image-list))))))
