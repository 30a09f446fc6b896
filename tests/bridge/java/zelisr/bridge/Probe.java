package zelisr.bridge;

/**
 * Java side of the bridge tests. Its jar is kept off the class path of the test JVM, so that the
 * tests can only reach it through a class loader of their own.
 */
public final class Probe {
    private final int value;

    public Probe(int value) {
        this.value = value;
    }

    public int value() {
        return value;
    }

    public static String greeting() {
        return "probe";
    }

    /** An exception whose getMessage itself throws. */
    public static final class BadMessageException extends RuntimeException {
        private static final long serialVersionUID = 1L;

        @Override
        public String getMessage() {
            throw new IllegalStateException("getMessage failed");
        }
    }

    public static void throwBadMessage() {
        throw new BadMessageException();
    }
}
