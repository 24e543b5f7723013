; Script-Fu run by gimp-console in batch mode against the plug-in under
; test. Each check reports what GIMP holds through gimp-message, one line
; each, as "sti|NAME|what|values..."; the test reads those lines and
; compares them with the codec. Every image is deleted before the end,
; and the last line, "sti-result: done, images left N", says the script
; ran through.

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

; Opens a file as File > Open does: GIMP picks the loader.
(define (open-sti path) (car (gimp-file-load RUN-NONINTERACTIVE path path)))

; The plug-in's load procedure called by its name.
(define (open-by-name path) (car (file-sti-load RUN-NONINTERACTIVE path path)))

(define (save-sti image path)
  (guard (lambda ()
           (file-sti-save RUN-NONINTERACTIVE image (vector-ref (cadr (gimp-image-get-layers image)) 0)
                          path path))))

(define (layer-named image wanted)
  (let loop ((rest (layers-bottom-first image)))
    (cond ((null? rest) -1)
          ((equal? (car (gimp-item-get-name (car rest))) wanted) (car rest))
          (else (loop (cdr rest))))))

; Opens a file, reports it, saves it back unchanged to out.
(define (check-open name in out)
  (let ((opened (guard (lambda () (open-sti in)))))
    (if (equal? (car opened) "error")
        (report-outcome name "open" opened)
        (let ((image (cadr opened)))
          (report-image name image)
          (report-outcome name "save" (save-sti image out))
          (gimp-image-delete image)))))

; Opens a file with `open` (open-sti or open-by-name), reports it and
; deletes it.
(define (check-load name open in)
  (let ((opened (guard (lambda () (open in)))))
    (if (equal? (car opened) "error")
        (report-outcome name "open" opened)
        (begin (report-image name (cadr opened))
               (gimp-image-delete (cadr opened))))))

; A load that must fail: its message.
(define (check-refused-load name in)
  (report-outcome name "open" (guard (lambda () (open-sti in)))))

; Moves one layer by dx, dy, then saves.
(define (check-move name in out layer dx dy)
  (let* ((image (open-sti in))
         (moved (layer-named image layer))
         (offsets (gimp-drawable-offsets moved)))
    (gimp-layer-set-offsets moved (+ (car offsets) dx) (+ (cadr offsets) dy))
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; Enlarges the canvas by grow-x, grow-y with the content moved by shift-x,
; shift-y (the guides move with it), then saves.
(define (check-resize name in out grow-x grow-y shift-x shift-y)
  (let ((image (open-sti in)))
    (gimp-image-resize image (+ (car (gimp-image-width image)) grow-x) (+ (car (gimp-image-height image)) grow-y)
                       shift-x shift-y)
    (report-guides name image)
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

(define (delete-guides image)
  (let ((guide (car (gimp-image-find-next-guide image 0))))
    (if (> guide 0) (begin (gimp-image-delete-guide image guide) (delete-guides image)))))

; Saves with the origin guides gone (mode "none") or with a second guide of
; each orientation beside them (mode "extra"): the origin parasite decides.
(define (check-guides name in out mode)
  (let ((image (open-sti in)))
    (if (equal? mode "none")
        (delete-guides image)
        (begin (gimp-image-add-hguide image 1) (gimp-image-add-vguide image 2)))
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; Paints an opaque pixel of colour-map entry 0 into a layer, then saves.
(define (check-paint-zero name in out layer x y)
  (let ((image (open-sti in)))
    (gimp-drawable-set-pixel (layer-named image layer) x y 2 #(0 255))
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; Paints one pixel of the bottom layer of an RGB image, then saves.
(define (check-paint-rgb name in out x y colour)
  (let ((image (open-sti in)))
    (gimp-drawable-set-pixel (car (layers-bottom-first image)) x y 3 colour)
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; Converts an RGB image to indexed (its few colours exactly), then saves.
(define (check-indexed-rgb16 name in out)
  (let ((image (open-sti in)))
    (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 255 FALSE FALSE "")
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; A new indexed image with a colour map of three entries, one 4 x 2 layer
; at 1, 1: entries 0 and 2 opaque, entry 1 at alpha 100 and 128.
(define (check-small-colormap name out)
  (let* ((image (car (gimp-image-new 6 4 INDEXED)))
         (layer (begin (gimp-image-set-colormap image 9 #(255 0 0 0 255 0 0 0 255))
                       (car (gimp-layer-new image 4 2 INDEXEDA-IMAGE "Frame" 100 LAYER-MODE-NORMAL)))))
    (gimp-image-insert-layer image layer 0 0)
    (gimp-layer-set-offsets layer 1 1)
    (gimp-drawable-set-pixel layer 0 0 2 #(0 255))
    (gimp-drawable-set-pixel layer 1 0 2 #(2 255))
    (gimp-drawable-set-pixel layer 2 0 2 #(1 100))
    (gimp-drawable-set-pixel layer 3 0 2 #(1 128))
    (gimp-drawable-set-pixel layer 0 1 2 #(1 255))
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; An indexed image whose one layer is 65536 pixels wide: refused.
(define (check-wide-layer name out)
  (let* ((image (car (gimp-image-new 65536 1 INDEXED)))
         (layer (begin (gimp-image-set-colormap image 3 #(255 0 0))
                       (car (gimp-layer-new image 65536 1 INDEXEDA-IMAGE "Wide" 100 LAYER-MODE-NORMAL)))))
    (gimp-image-insert-layer image layer 0 0)
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; An RGB image saved without GIMP's export step: refused.
(define (check-rgb-save name out)
  (let* ((image (car (gimp-image-new 2 2 RGB)))
         (layer (car (gimp-layer-new image 2 2 RGB-IMAGE "Background" 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer image layer 0 0)
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; The Open dialog's preview: the first non-empty page and the full size.
(define (check-thumbnail name in)
  (let* ((result (file-sti-load-thumb in 128))
         (image (car result)))
    (say "sti|" name "|thumbnail|" (num (car (gimp-image-width image))) "|"
         (num (car (gimp-image-height image))) "|" (num (cadr result)) "|" (num (caddr result)))
    (report-layer name 0 (car (layers-bottom-first image)))
    (gimp-image-delete image)))

; Layer boundaries resized in place: the layer's size grows (or shrinks)
; by `by` on each axis, its old top-left corner at dx, dy in the new
; boundary, as Layer > Layer Boundary Size does; the new area is
; transparent.
(define (resize-layer layer by dx dy)
  (gimp-layer-resize layer (+ (car (gimp-drawable-width layer)) by) (+ (car (gimp-drawable-height layer)) by) dx dy))

; Works on an opened image: a growth is undone after the save (the layer
; resized back, its old corner at 0, 0 again), so that one open serves
; every growth; a crop is not, and needs an image of its own.
(define (check-resize-layer name image out layer by dx dy)
  (let* ((resized (layer-named image layer))
         (width (car (gimp-drawable-width resized)))
         (height (car (gimp-drawable-height resized))))
    (resize-layer resized by dx dy)
    (report-outcome name "save" (save-sti image out))
    (if (> by 0) (gimp-layer-resize resized width height (- dx) (- dy)))))

; The same growth, then the layer cropped to its content (Layer > Crop to
; Content, which works on the active layer).
(define (check-trim name in out layer by dx dy)
  (let* ((image (open-sti in))
         (trimmed (layer-named image layer)))
    (resize-layer trimmed by dx dy)
    (gimp-image-set-active-layer image trimmed)
    (plug-in-autocrop-layer RUN-NONINTERACTIVE image trimmed)
    (report-layer name 0 trimmed)
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; Flattens with GIMP's background colour set to colour-map entry 0's: the
; named layer's alpha channel removed (mode "layer", Layer > Transparency >
; Remove Alpha Channel) or the whole image flattened (mode "image", Image >
; Flatten Image); reports the flattened layer, then saves.
(define (check-flatten name in out mode layer)
  (let* ((image (open-sti in))
         (colormap (cadr (gimp-image-get-colormap image))))
    (gimp-context-push)
    (gimp-context-set-background (list (vector-ref colormap 0) (vector-ref colormap 1) (vector-ref colormap 2)))
    (let ((flattened (if (equal? mode "image")
                         (car (gimp-image-flatten image))
                         (let ((named (layer-named image layer))) (gimp-layer-flatten named) named))))
      (gimp-context-pop)
      (report-layer name 0 flattened)
      (report-outcome name "save" (save-sti image out))
      (gimp-image-delete image))))

(define (finish)
  (gimp-message (string-append "sti-result: done, images left " (num (car (gimp-image-list))))))

; Adds a layer (action "add", named layer, one opaque pixel), removes the
; named layer ("remove") or raises it to the top ("raise"), then saves.
(define (check-layers name in out action layer)
  (let ((image (open-sti in)))
    (cond ((equal? action "add")
           (let ((added (car (gimp-layer-new image 2 2 INDEXEDA-IMAGE layer 100 LAYER-MODE-NORMAL))))
             (gimp-image-insert-layer image added 0 0)
             (gimp-drawable-set-pixel added 0 0 2 #(1 255))))
          ((equal? action "remove") (gimp-image-remove-layer image (layer-named image layer)))
          ((equal? action "raise") (gimp-image-raise-item-to-top image (layer-named image layer))))
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))

; A new indexed image of the image's size and colour map holding a copy of
; each of its layers in the same order, as Edit > Copy and Paste as New
; Layer into a new image leave them.
(define (copy-into-new-image image)
  (let ((colormap (gimp-image-get-colormap image))
        (copy (car (gimp-image-new (car (gimp-image-width image)) (car (gimp-image-height image)) INDEXED))))
    (gimp-image-set-colormap copy (car colormap) (cadr colormap))
    ; Each copy goes on top, bottom layer first.
    (for-each (lambda (layer) (gimp-image-insert-layer copy (car (gimp-layer-new-from-drawable layer copy)) 0 0))
              (layers-bottom-first image))
    copy))

; Saves an image whose layers carry records but which lacks the image's
; sti-app-records marker: mode "copy" saves the layers copied into a new
; image, mode "detach" the opened image with the marker removed.
(define (check-unmarked name in out mode)
  (let* ((image (open-sti in))
         (saved (if (equal? mode "copy") (copy-into-new-image image) image)))
    (if (equal? mode "detach") (gimp-image-detach-parasite image "sti-app-records"))
    (report-outcome name "save" (save-sti saved out))
    (if (not (= saved image)) (gimp-image-delete saved))
    (gimp-image-delete image)))

; Replaces the top layer of the image opened from `in` by a copy of the
; bottom layer of the file `from`, then saves.
(define (check-paste-layer name in from out)
  (let* ((image (open-sti in))
         (source (open-sti from)))
    (gimp-image-remove-layer image (vector-ref (cadr (gimp-image-get-layers image)) 0))
    (gimp-image-insert-layer image
                             (car (gimp-layer-new-from-drawable (car (layers-bottom-first source)) image)) 0 0)
    (gimp-image-delete source)
    (report-outcome name "save" (save-sti image out))
    (gimp-image-delete image)))
