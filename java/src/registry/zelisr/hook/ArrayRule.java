package zelisr.hook;

/**
 * What {@link Hook#before} hands back to a listing method of the registry when a test rule
 * shapes its array: either a list of names from which the method builds its elements
 * ({@link #names()} not null; a null name gives a null element), or the index of an element of
 * the normal result to replace by null.
 */
public final class ArrayRule {
    private final String[] names;
    private final int nullIndex;

    private ArrayRule(String[] names, int nullIndex) {
        this.names = names;
        this.nullIndex = nullIndex;
    }

    public static ArrayRule ofNames(String[] names) {
        return new ArrayRule(names.clone(), -1);
    }

    public static ArrayRule nullAt(int index) {
        return new ArrayRule(null, index);
    }

    /** The names to build elements from, or null when the rule nulls an element instead. */
    public String[] names() {
        return names == null ? null : names.clone();
    }

    public int nullIndex() {
        return nullIndex;
    }
}
